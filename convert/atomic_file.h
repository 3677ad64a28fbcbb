/*
 * atomic_file.h - writing an output file so that it appears whole or not
 * at all.
 *
 * Every output file of the library is written through an AtomicFile:
 *
 *     AtomicFile file;
 *     if (!file.Open(path))
 *         return 0;                 // nothing on disk changed
 *     fputs("...", file.Stream());
 *     return file.Commit() ? 1 : 0; // false: nothing on disk changed
 *
 * For a regular file, or a path that does not exist yet, the text goes to a
 * new temporary file in the target's directory, and Commit() renames it
 * over the target only after everything was written, flushed and closed
 * without error.  So a failed write (disk full, file size limit, I/O
 * error) leaves the previous file, if any, as it was, and leaves no partial
 * file.  The new file gets the mode fopen(path, "w") would give it: the
 * existing file's permission bits, or 0666 less the umask for a new one.
 * A symbolic link to a regular file is followed: the file it names is
 * replaced and the link stays.
 *
 * A path that names an existing file of another kind (a device such as
 * /dev/null or /dev/full, a FIFO) cannot be replaced; it is opened and
 * written directly, and Commit() still reports every write or close error.
 *
 * Destroying an AtomicFile that was not committed closes the stream and
 * removes the temporary file.
 */
#ifndef TARSOLIN_ATOMIC_FILE_H
#define TARSOLIN_ATOMIC_FILE_H

#include <stdio.h>

#include <string>

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Opens the stream for writing the file at path.  False when path is
    // null or cannot be written (missing directory, no permission, a
    // directory, ...); nothing on disk changes then.
    bool Open(const char *path);

    // The output stream, text mode; null before a successful Open.
    FILE *Stream() const { return stream_; }

    // Flushes and closes the stream and, for a replaceable file, renames
    // the temporary over the target.  True only when every write, the
    // close and the rename succeeded; on false the temporary is removed.
    bool Commit();

private:
    void Discard();

    FILE *stream_ = nullptr;
    std::string target_;    // the file that Commit() replaces
    std::string temporary_; // empty when writing the target directly
};

#endif
