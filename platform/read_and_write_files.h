/*
 * read_and_write_files.h - CReadAndWriteFiles, the data-file reader of the
 * legacy build.
 *
 * After ReadInfoFile, GetXVecLengths, GetNrChannels and GetNrItems report
 * the X-vector lengths, D and I; GetChannel, SetDoublePtr and ReadDataFile
 * work as in the current build's reader.  mdx_file.h says what is read and
 * what is refused.  Destroying the reader never touches the storage handed
 * to its channels.
 */
#ifndef TARSOLIN_READ_AND_WRITE_FILES_H
#define TARSOLIN_READ_AND_WRITE_FILES_H

#include <vector>

#include "platform/core_string.h"
#include "platform/mdx_file.h"

class CReadAndWriteFiles {
public:
    // Reads the header of the file at path; nonzero when it was read.  The
    // arguments after the path are reading options of other readers of
    // this interface and are not looked at.
    int ReadInfoFile(const CoreString &path, const CoreString & /*text*/,
                     int /*option*/, const char * /*option*/,
                     const char * /*option*/, int /*option*/,
                     int /*option*/, int /*option*/)
    {
        headerRead_ = file_.ReadHeader(path.c_str());
        return headerRead_ ? 1 : 0;
    }

    std::vector<unsigned> GetXVecLengths() const
    {
        return headerRead_ ? file_.Header().xVecLengths
                           : std::vector<unsigned>();
    }
    int GetNrChannels() const { return headerRead_ ? file_.Header().channels : 0; }
    int GetNrItems() const { return headerRead_ ? file_.Header().items : 0; }

    CExImPortChannel *GetChannel(int c) { return file_.Channel(c); }

    int ReadDataFile() { return file_.ReadData() ? 1 : 0; }

private:
    MdxFile file_;
    bool headerRead_ = false;
};

#endif
