#pragma once
// A real disk that fills up: a tmpfs of a few pages mounted on a fresh folder.
// Mounting needs root (or the right to mount); without it Mounted() is false
// and WhyNot() says why, for the test to skip.

#include "support/temp_dir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

class TSmallDisk {
public:
    explicit TSmallDisk(const std::string& size = "64k") {
        if (::geteuid() != 0) {
            whyNot_ = "mounting a small tmpfs to fill up needs root";
        } else if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, ("size=" + size).c_str()) !=
                   0) {
            whyNot_ = std::string("mounting a small tmpfs failed: ") + std::strerror(errno);
        }
    }
    ~TSmallDisk() {
        if (Mounted()) {
            ::umount2(dir_.path().c_str(), MNT_DETACH);
        }
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return whyNot_.empty(); }
    const std::string& WhyNot() const { return whyNot_; }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

    // Takes every free page: whatever a file's last page still holds is all
    // the room left on the disk.
    void Fill() const {
        const int fd = ::open(Filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0) {
            throw std::runtime_error("cannot create the filler");
        }
        const std::string page(static_cast<size_t>(::sysconf(_SC_PAGESIZE)), 'f');
        while (::write(fd, page.data(), page.size()) > 0) {
        }
        const int err = errno;
        ::close(fd);
        if (err != ENOSPC) {
            throw std::runtime_error(std::string("filling the disk: ") + std::strerror(err));
        }
    }
    // Gives the filled space back.
    void Free() const { std::filesystem::remove(Filler()); }

private:
    std::filesystem::path Filler() const { return dir_ / "filler"; }

    TempDir dir_;
    std::string whyNot_;
};
