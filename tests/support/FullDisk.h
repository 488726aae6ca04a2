#pragma once

#include <sys/mount.h>
#include <sys/resource.h>
#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace zqv::testing {

// A small disk of the test's own: a 64 KiB tmpfs mounted on a fresh folder, which the test
// fills and empties. Mounting takes root (or a user namespace); where it is refused, `why`
// says so and the test skips. Unmounted, and its folder removed, when it goes.
class SmallDisk {
public:
    SmallDisk()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "zqv-disk-XXXXXX").string();
        if (!::mkdtemp(folder.data())) {
            m_why = std::string("no folder for the disk: ") + std::strerror(errno);
            return;
        }
        m_path = folder;
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
            m_why = std::string("a tmpfs cannot be mounted here (") + std::strerror(errno) +
                    "); a file size limit stands in for a full disk";
    }
    ~SmallDisk()
    {
        if (m_why.empty()) ::umount2(m_path.c_str(), MNT_DETACH);
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_why.empty(); }
    const std::string& why() const { return m_why; }
    std::filesystem::path path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

    // Takes every free block, so that the next write of a byte fails with ENOSPC.
    void Fill() const
    {
        std::ofstream filler(m_path / ".filler", std::ios::binary | std::ios::app);
        const std::string block(512, 'f');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {}
        filler.clear();
        for (std::string byte(1, 'f'); filler.write(byte.data(), 1) && filler.flush();) {}
    }
    void Empty() const
    {
        std::error_code ignored;
        std::filesystem::remove(m_path / ".filler", ignored);
    }

private:
    std::filesystem::path m_path;
    std::string m_why;
};

// A write that fails after `bytes`: the file size limit (RLIMIT_FSIZE) makes every write past
// it fail with EFBIG ("File too large"), on any file system and without root. SIGXFSZ, which
// would end the process instead, is ignored. For this process while it lives; LimitChildFileSize
// sets it in a child before it starts the program.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, m_savedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    sighandler_t m_savedHandler = SIG_DFL;
};

// The same limit for a child between fork and exec (QProcess::setChildProcessModifier), with
// only calls that are safe there; an ignored signal stays ignored across exec.
inline void LimitChildFileSize(rlim_t bytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace zqv::testing
