#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "serial/PortAssignment.h"

// Widgets run offscreen, the profile and the history go to a temporary folder and devices are
// looked for in an empty one: tests never touch the user's own settings or the computer's serial
// ports.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    QTemporaryDir home;
    if (!home.isValid()) return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.filePath("state")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    const QString noDevices = home.filePath("system");
    QDir().mkpath(noDevices);
    zqv::SetSystemRoot(noDevices.toStdString());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
