#include "CZQVsetupApp.h"

#include "profile/StoredPort.h"
#include "ui/CZQVsetupDlg.h"

namespace zqv {
namespace {

char* ProgramName(const char* given)
{
    static char fallback[] = "ZQVsetup";
    return given && *given ? const_cast<char*>(given) : fallback;
}

}  // namespace

CZQVsetupApp::CZQVsetupApp(const char* programName)
    : m_argv{ProgramName(programName), nullptr}, m_toolkit(m_argc, m_argv)
{
    // The profile: organisation "ZQV", application name from the executable's file name
    // (Qt's default), so differently named executables keep separate profiles.
    QApplication::setOrganizationName(QStringLiteral("ZQV"));
}

int CZQVsetupApp::InitInstance()
{
    ApplyProfilePortDevices();
    CZQVsetupDlg mainWindow;
    mainWindow.DoModal();  // OK and Cancel end the program alike
    return 0;
}

}  // namespace zqv
