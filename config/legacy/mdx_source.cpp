/*
 * mdx_source.cpp (legacy build) - MDX reading through CReadAndWriteFiles;
 * the quantities come from its three getters, in this order, right after
 * ReadInfoFile.
 */
#include "platform/mdx_source.h"

#include "platform/core_string.h"
#include "platform/read_and_write_files.h"

struct MdxSource::Reader {
    CReadAndWriteFiles file;
};

MdxSource::MdxSource() : reader_(new Reader) {}
MdxSource::~MdxSource() = default;

bool MdxSource::ReadHeader(const char *path, MdxQuantities *quantities)
{
    CReadAndWriteFiles &file = reader_->file;
    if (file.ReadInfoFile(CoreString(path), CoreString(""), -1, nullptr,
                          nullptr, 0, 0, 2) == 0)
        return false;
    quantities->xVecLengths = file.GetXVecLengths();
    quantities->channels = file.GetNrChannels();
    quantities->items = file.GetNrItems();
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
