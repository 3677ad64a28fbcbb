/*
 * atomic_file.cpp - temporary file beside the target, renamed over it on
 * success.
 */
#include "convert/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace {

// The directory part of path with its trailing slash ("" for a bare name),
// where the temporary file must go: rename replaces atomically only within
// one file system.
std::string DirectoryOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name that no other call, thread or process uses at the same time: the
// process id, a per-process counter and the clock.  O_EXCL catches the
// rest; the caller retries.
std::string TemporaryName(const std::string &directory)
{
    static std::atomic<unsigned long> counter{0};
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char name[96];
    snprintf(name, sizeof name, ".tarsolin-%ld-%lu-%lx.tmp",
             static_cast<long>(getpid()), counter.fetch_add(1),
             static_cast<unsigned long>(now.tv_nsec));
    return directory + name;
}

// Creates the temporary file.  A new file is created with mode 0666, which
// the kernel reduces by the umask exactly as for fopen(path, "w"); reading
// the umask instead would need umask(), which changes it for every thread
// of the host for a moment.
int CreateTemporary(const std::string &directory, std::string *name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = TemporaryName(directory);
        const int fd = open(name->c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// fopen(path, "w") on an existing regular file needs write permission on
// it, even though the file is replaced here rather than rewritten.
bool IsWritable(const char *path)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

} // namespace

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(const char *path)
{
    if (stream_ != nullptr || path == nullptr || *path == '\0')
        return false;
    struct stat existing;
    const bool exists = stat(path, &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return false;
    if (exists && !S_ISREG(existing.st_mode)) {
        stream_ = fopen(path, "w"); // a device or FIFO: written in place
        return stream_ != nullptr;
    }

    target_ = path;
    if (exists) {
        char resolved[PATH_MAX];
        if (!IsWritable(path) || realpath(path, resolved) == nullptr)
            return false;
        target_ = resolved; // through a symbolic link to the file itself
    }
    const int fd = CreateTemporary(DirectoryOf(target_), &temporary_);
    if (fd < 0) {
        temporary_.clear();
        return false;
    }
    if (exists)
        fchmod(fd, existing.st_mode & 0777);
    stream_ = fdopen(fd, "w");
    if (stream_ == nullptr) {
        close(fd);
        Discard();
        return false;
    }
    return true;
}

bool AtomicFile::Commit()
{
    if (stream_ == nullptr)
        return false;
    bool ok = fflush(stream_) == 0 && ferror(stream_) == 0;
    ok = fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    if (!temporary_.empty()) {
        ok = ok && rename(temporary_.c_str(), target_.c_str()) == 0;
        if (ok)
            temporary_.clear();
    }
    Discard();
    return ok;
}

void AtomicFile::Discard()
{
    if (stream_ != nullptr) {
        fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}
