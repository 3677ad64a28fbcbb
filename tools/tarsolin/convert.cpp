/*
 * to-mdx and to-text: the library's two conversions, with the checks and
 * the words around them that the library, reporting only a code, leaves
 * to its host.
 */
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "errors.h"
#include "numbers.h"
#include "progress.h"
#include "table_file.h"

namespace tool {
namespace {

// The key lines of an MDX header ("TYP:=A" ... "END:="), and where the
// data begins.
struct MdxHeader {
    bool complete = false; // an "END:=" line was found
    std::map<std::string, std::string> keys;
    size_t data_start = 0;

    std::string Get(const std::string &key) const
    {
        auto found = keys.find(key);
        return found == keys.end() ? std::string() : found->second;
    }
    long long Number(const std::string &key) const
    {
        double value;
        return ParseNumber(Get(key), &value) && value >= 0 && value <= 1e15
                   ? static_cast<long long>(value)
                   : -1;
    }
};

std::string Trim(const std::string &text)
{
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

MdxHeader ReadMdxHeader(const std::string &content)
{
    MdxHeader header;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string::npos)
            end = content.size();
        std::string line = Trim(content.substr(pos, end - pos));
        pos = end + 1;
        size_t mark = line.find(":=");
        if (mark == std::string::npos)
            continue;
        std::string key = Trim(line.substr(0, mark));
        header.keys[key] = Trim(line.substr(mark + 2));
        if (key == "END") {
            header.complete = true;
            header.data_start = pos;
            break;
        }
    }
    return header;
}

// "no such directory" and the like, for a path the library could not
// open for writing: the reason is that of its directory, if it has one.
std::string WhyNotWritable(const std::string &path)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    if (dir.empty())
        dir = "/";
    struct stat info;
    if (stat(dir.c_str(), &info) != 0)
        return "its directory " + dir + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return dir + " is not a directory";
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return "it is a directory";
    return "it cannot be opened for writing";
}

std::string DescribeMdx(const MdxHeader &header)
{
    std::string form = header.Get("TYP");
    if (form == "A")
        return "form A, " + header.Get("DIM") + " channels, " +
               header.Get("LEN") + " rows";
    if (form == "T") {
        long long axes = header.Number("DIMX");
        std::string sizes;
        for (long long i = 1; i <= axes && i <= 64; ++i)
            sizes += (i > 1 ? " x " : "") + header.Get("S" + std::to_string(i));
        return "form T, " + header.Get("DIMX") + " axes (" + sizes + " points), " +
               header.Get("DIMY") + " dependent channel" +
               (header.Get("DIMY") == "1" ? "" : "s");
    }
    return "form " + form;
}

std::string DescribeTable(const TableShape &shape)
{
    std::string sizes;
    for (size_t i = 0; i < shape.levels.size(); ++i)
        sizes += (i ? " x " : "") + std::to_string(shape.levels[i].min_points);
    return std::to_string(shape.num_inds) +
           (shape.num_inds == 1 ? " input (" : " inputs (") + sizes +
           " points), " + std::to_string(shape.num_deps) +
           (shape.num_deps == 1 ? " output" : " outputs");
}

// Distinct points among the samples of a form-A file, by the first k
// columns; 0 when the rows cannot be read (the summary is then left out).
size_t DistinctSamplePoints(const std::string &content, const MdxHeader &header,
                            long long k)
{
    std::string separator = header.Get("SEP");
    char sep = separator.empty() ? ';' : separator[0];
    std::set<std::vector<double>> points;
    size_t pos = header.data_start;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string::npos)
            end = content.size();
        std::string row = Trim(content.substr(pos, end - pos));
        pos = end + 1;
        if (row.empty())
            continue;
        std::vector<double> point;
        size_t start = 0;
        for (long long c = 0; c < k; ++c) {
            size_t stop = row.find(sep, start);
            double value;
            if (!ParseNumber(Trim(row.substr(start, stop - start)), &value) ||
                value != value)
                return 0;
            point.push_back(value == 0 ? 0.0 : value); // -0 and +0 are one
            if (stop == std::string::npos && c + 1 < k)
                return 0;
            start = stop + 1;
        }
        points.insert(point);
    }
    return points.size();
}

} // namespace

int RunToMdx(const Library &library, const ConvertOptions &options)
{
    TableFile table = ReadTableFile(library, options.input);
    const TableShape &shape = table.shape;
    for (size_t i = 0; i < shape.levels.size(); ++i)
        if (!shape.levels[i].shared)
            DataError(options.input + ": the sub-tables of input " +
                      std::to_string(i + 1) +
                      " have different grids; an MDX file holds only tables "
                      "whose sub-tables share one grid per input");

    int result = RunShowingTime("converting", [&] {
        return library.text_to_mdx(table.text.c_str(), options.output.c_str());
    });
    if (result == 1)
        DataError("the library could not read the table in " + options.input);
    if (result == 2)
        DataError("cannot write " + options.output + ": " +
                  WhyNotWritable(options.output));
    if (result != 0)
        DataError("the conversion of " + options.input + " failed (code " +
                  std::to_string(result) + ")");

    std::string described;
    try {
        described = DescribeMdx(ReadMdxHeader(ReadWholeFile(options.output)));
    } catch (const ToolError &) {
        described = "it cannot be read back";
    }
    std::printf("wrote %s from %s: %s\n", options.output.c_str(),
                options.input.c_str(), described.c_str());
    std::printf("  the table: %s\n", DescribeTable(shape).c_str());
    return 0;
}

int RunToText(const Library &library, const ConvertOptions &options)
{
    const bool column_mode = !options.columns.empty();
    if (column_mode && library.build == Build::Legacy)
        UsageError("--columns: the legacy build (" + library.path +
                   ") has no column mode");
    long long columns = -1;
    if (column_mode)
        columns = ParseCount(options.columns, "--columns", 1, INT_MAX);

    std::string content = ReadWholeFile(options.input);
    MdxHeader header = ReadMdxHeader(content);
    if (!header.complete)
        DataError(options.input + ": not an MDX file (no header ending in "
                                  "an \"END:=\" line)");
    if (column_mode && header.Get("TYP") == "T")
        std::cerr << "tarsolin: warning: " << options.input
                  << " is of form T, whose axes are given; --columns has no "
                     "effect\n";
    long long channels = header.Number("DIM");
    if (column_mode && header.Get("TYP") == "A" && channels >= 0 &&
        columns >= channels)
        UsageError("--columns " + options.columns + ": " + options.input +
                   " has " + std::to_string(channels) +
                   " channels; at least one must be left as an output");

    int result = RunShowingTime("converting", [&] {
        return library.build == Build::Current
                   ? library.mdx_to_text(options.input.c_str(),
                                         options.output.c_str(),
                                         static_cast<int>(columns))
                   : library.legacy_mdx_to_text(options.input.c_str(),
                                                options.output.c_str());
    });
    if (result == 2)
        DataError("cannot write " + options.output + ": " +
                  WhyNotWritable(options.output));
    if (result != 0)
        DataError(options.input +
                  (column_mode && header.Get("TYP") != "T"
                       ? " could not be used: its header or values could not "
                         "be read, or no grid could be assembled from its "
                         "columns"
                       : " could not be used: its header or values could not "
                         "be read, or it declares no items") +
                  " (code " + std::to_string(result) + ")");

    TableFile table = ReadTableFile(library, options.output);
    std::printf("wrote %s from %s: %s\n", options.output.c_str(),
                options.input.c_str(), DescribeTable(table.shape).c_str());
    if (column_mode && header.Get("TYP") != "T") {
        size_t points = DistinctSamplePoints(content, header, columns);
        size_t grid = table.shape.leaf_points;
        if (points > 0 && points <= grid)
            std::printf("  assembled from %s samples at %zu distinct points; "
                        "%zu of the %zu grid points had no sample and were "
                        "filled in\n",
                        header.Get("LEN").c_str(), points, grid - points, grid);
    }
    return 0;
}

} // namespace tool
