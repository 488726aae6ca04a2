// The profile file of any content, as the program reads it at start-up: the stored port and
// the devices of COM1 to COM8. Reading must give the default or a value, never crash, and a
// write must then be read back.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "profile/Profile.h"
#include "profile/StoredPort.h"
#include "serial/PortAssignment.h"
#include "fuzz/Require.h"

namespace {

// One folder for the whole run, in place of the user's configuration folder. In memory where
// the system offers it: every write of the profile ends with a flush to the disk.
QDir& ConfigFolder()
{
    static const auto folder = [] {
        const QString memory = "/dev/shm";
        auto dir = QFileInfo(memory).isWritable()
                       ? std::make_unique<QTemporaryDir>(memory + "/zqv-fuzz-XXXXXX")
                       : std::make_unique<QTemporaryDir>();
        Require(dir->isValid(), "a temporary folder");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->path()));
        QDir(dir->path()).mkpath("ZQV");
        return dir;
    }();
    static QDir zqv(folder->path() + "/ZQV");
    return zqv;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QDir& folder = ConfigFolder();
    // A fresh application name for every input: the profile library keeps parsed files in a
    // cache that trusts the file's time stamp, which two quick writes can share.
    static std::uint64_t run = 0;
    const QString application = QString("fuzz%1").arg(++run);
    QCoreApplication::setApplicationName(application);
    const QString path = folder.filePath(application + ".conf");
    {
        QFile file(path);
        Require(file.open(QIODevice::WriteOnly), "the profile can be written");
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    zqv::GetProfileInt("Settings", "Commport", 0);
    zqv::ApplyProfilePortDevices();
    for (int port = 1; port <= 8; ++port) zqv::DevicePathForPort(port);
    zqv::GetProfileString("Settings", "CommPort", "");

    Require(zqv::WriteProfileInt("Settings", "CommPort", 5), "the profile is written over");
    Require(zqv::GetProfileInt("Settings", "Commport", 0) == 5, "the port written is read back");

    zqv::ClearPortDevices();
    QFile::remove(path);
    return 0;
}
