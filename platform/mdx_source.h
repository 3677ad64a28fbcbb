/*
 * mdx_source.h - reading one MDX file through the build's data-file
 * reader, as ConvertMDX2VrexTab does it.
 *
 * The two builds talk to different reader classes with different call
 * sequences; each build's config/<build>/mdx_source.cpp holds its own:
 *
 *   current: CReadAndWriteFileFunction, ReadInfoFile(path, "", "", -1,
 *            null, null, 1, 0, 2), then the quantities from the object;
 *   legacy:  CReadAndWriteFiles, ReadInfoFile(path, "", -1, null, null,
 *            0, 0, 2), then GetXVecLengths, GetNrChannels, GetNrItems.
 */
#ifndef TARSOLIN_MDX_SOURCE_H
#define TARSOLIN_MDX_SOURCE_H

#include <stddef.h>

#include <memory>
#include <vector>

// What the header of the file declares.
struct MdxQuantities {
    int channels = 0;                  // D
    int items = 0;                     // I: values of each non-X channel
    std::vector<unsigned> xVecLengths; // V entries; empty for form A
};

class MdxSource {
public:
    MdxSource();
    ~MdxSource();
    MdxSource(const MdxSource &) = delete;
    MdxSource &operator=(const MdxSource &) = delete;

    // Reads the header of the file at path; false when it was not read.
    bool ReadHeader(const char *path, MdxQuantities *quantities);

    // Channel c will store its values in values[0 ... capacity-1]; the
    // storage stays the caller's.  False when there is no channel c.
    bool Attach(int c, double *values, size_t capacity);

    // False when the values were not all read into their storage.
    bool ReadData();

private:
    struct Reader;
    std::unique_ptr<Reader> reader_;
};

#endif
