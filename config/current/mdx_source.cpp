/*
 * mdx_source.cpp (current build) - MDX reading through
 * CReadAndWriteFileFunction; the quantities are members of the reader.
 */
#include "platform/mdx_source.h"

#include "platform/core_string.h"
#include "platform/read_and_write_file_function.h"

struct MdxSource::Reader {
    CReadAndWriteFileFunction file;
};

MdxSource::MdxSource() : reader_(new Reader) {}
MdxSource::~MdxSource() = default;

bool MdxSource::ReadHeader(const char *path, MdxQuantities *quantities)
{
    CReadAndWriteFileFunction &file = reader_->file;
    if (file.ReadInfoFile(CoreString(path), CoreString(""), CoreString(""), -1,
                          nullptr, nullptr, 1, 0, 2) == 0)
        return false;
    quantities->channels = file.nrChannels;
    quantities->items = file.nrItems;
    quantities->xVecLengths = file.xVecLengths;
    return true;
}

bool MdxSource::Attach(int c, double *values, size_t capacity)
{
    CExImPortChannel *channel = reader_->file.GetChannel(c);
    if (!channel)
        return false;
    channel->SetDoublePtr(values, capacity);
    return true;
}

bool MdxSource::ReadData() { return reader_->file.ReadDataFile() != 0; }
