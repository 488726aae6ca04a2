#include "CZQVsetupApp.h"

#include "profile/StoredPort.h"
#include "serial/UnderWine.h"
#include "ui/CZQVsetupDlg.h"

namespace zqv {
namespace {

char* ProgramName(const char* given)
{
    static char fallback[] = "ZQVsetup";
    return given && *given ? const_cast<char*>(given) : fallback;
}

}  // namespace

// Under Wine, Qt's native (GDI) font engine draws labels and lists but no text at all in a line
// edit: the window's number fields would look empty after a Read. Qt for Windows carries the
// FreeType engine too, which Wine draws in full; Windows itself keeps the native engine.
CZQVsetupApp::Arguments CZQVsetupApp::ToolkitArguments(const char* programName)
{
    static char platform[] = "-platform";
    static char freeType[] = "windows:fontengine=freetype";
    Arguments arguments;
    arguments.argv[0] = ProgramName(programName);
    if (RunningUnderWine()) {
        arguments.argv[arguments.argc++] = platform;
        arguments.argv[arguments.argc++] = freeType;
    }
    return arguments;
}

CZQVsetupApp::CZQVsetupApp(const char* programName)
    : m_arguments(ToolkitArguments(programName)), m_toolkit(m_arguments.argc, m_arguments.argv)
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
