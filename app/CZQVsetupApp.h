#pragma once

#include <QApplication>

namespace zqv {

// The application: fixes where the profile lives, runs the main window modally, and ends when
// it closes. Command-line arguments have no effect, the toolkit's own included: the toolkit is
// handed the program's name alone, and under Wine the font engine that Wine draws (see
// ToolkitArguments).
class CZQVsetupApp {
public:
    explicit CZQVsetupApp(const char* programName);

    // Runs the main window until it closes; the program's exit status.
    int InitInstance();

private:
    struct Arguments {
        int argc = 1;
        char* argv[4] = {};
    };
    static Arguments ToolkitArguments(const char* programName);

    Arguments m_arguments;
    QApplication m_toolkit;
};

}  // namespace zqv
