#pragma once

#include <QApplication>

namespace zqv {

// The application: fixes where the profile lives, runs the main window modally, and ends when
// it closes. Command-line arguments have no effect, the toolkit's own included: the toolkit is
// handed the program's name alone.
class CZQVsetupApp {
public:
    explicit CZQVsetupApp(const char* programName);

    // Runs the main window until it closes; the program's exit status.
    int InitInstance();

private:
    int m_argc = 1;
    char* m_argv[2];
    QApplication m_toolkit;
};

}  // namespace zqv
