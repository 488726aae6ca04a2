#pragma once

#include <QByteArrayView>
#include <QString>

#include <string>

namespace zqv {

// Writes `bytes` in place of the file at `path`, whole or not at all: they go to a temporary
// file beside it, which replaces the file only once every byte is written and flushed. On any
// failure the file that was there stays as it was and the temporary is removed. Only a
// regular file (or none) is replaced: never a symbolic link, which someone else may have put
// there to make us overwrite a file of their choosing, nor a FIFO, a device or a socket, which
// a rename would remove from the system.
//
// Empty on success, else what failed, for the caller to put after the path:
// "cannot write: No space left on device".
std::string WriteWholeFile(const QString& path, QByteArrayView bytes);

}  // namespace zqv
