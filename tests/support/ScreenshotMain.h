#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include "profile/Profile.h"

namespace zqv::testing {

// The frame of a program that saves pictures into the folder named by its one argument: a
// temporary profile with `commPort` stored, read under the program's own name as the windows
// read theirs. `shoot` saves the pictures and says whether all were written.
inline int ScreenshotMain(int argc, char** argv, int commPort,
                          const std::function<bool(const QDir& out)>& shoot)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(config.filePath("state")));  // the history
    QApplication app(argc, argv);
    QApplication::setApplicationName("ZQVsetup");
    WriteProfileInt("Settings", "CommPort", commPort);
    return shoot(QDir(QString::fromLocal8Bit(argv[1]))) ? 0 : 1;
}

}  // namespace zqv::testing
