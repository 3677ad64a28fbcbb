#include "table_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sys/stat.h>

#include "errors.h"
#include "numbers.h"
#include "progress.h"
#include "warnings.h"

namespace tool {
namespace {

// A host would not hand a library a table this deep; the limit keeps a
// crafted file from exhausting the stack in the library's recursive load.
constexpr int kMaxInputs = 32;

// Blank, comma and line feed separate the library's tokens; tabs and
// carriage returns (a file saved with two-character line ends) are
// accepted as blanks too.
constexpr const char kSeparators[] = " ,\n\t\r";

size_t LineOf(const std::string &text, size_t offset)
{
    return 1 + static_cast<size_t>(
                   std::count(text.begin(),
                              text.begin() + std::min(offset, text.size()),
                              '\n'));
}

std::string Numbers(size_t count)
{
    return std::to_string(count) + (count == 1 ? " number" : " numbers");
}

// For a file whose first word is not a number: the other forms the tool
// reads, when the word shows which it may be.
std::string HintForOtherForms(std::string_view token)
{
    if (token.substr(0, 5) == "TYP:=")
        return " (this looks like an MDX file: name it FILE.mdx, or convert "
               "it with to-text)";
    return " (for a CSV file with a header row, name it FILE.csv, or convert "
           "it with from-csv)";
}

std::string Ordinal(int input) { return "input " + std::to_string(input + 1); }

// Walks the FlatTable encoding once, checking every count before it is
// trusted and collecting the shape.  Every index is checked against the
// length, which the library cannot do.
class FlatWalker {
  public:
    FlatWalker(const std::vector<double> &numbers, const std::string &name,
               const std::string &text, const std::vector<size_t> &offsets)
        : numbers_(numbers), name_(name), text_(text), offsets_(offsets) {}

    TableShape Walk()
    {
        ReadNode(0);
        shape_.num_inds = leaf_depth_ + 1;
        shape_.num_deps = leaf_deps_;
        shape_.levels = std::move(levels_);
        for (LevelShape &level : shape_.levels) {
            std::sort(level.union_grid.begin(), level.union_grid.end());
            level.union_grid.erase(
                std::unique(level.union_grid.begin(), level.union_grid.end()),
                level.union_grid.end());
        }
        shape_.items = index_;
        return shape_;
    }

  private:
    [[noreturn]] void Fail(size_t item, const std::string &message) const
    {
        std::string where = name_;
        if (item < offsets_.size())
            where += ":" + std::to_string(LineOf(text_, offsets_[item]));
        DataError(where + ": " + message);
    }

    std::string Item(size_t item) const
    {
        return "item " + std::to_string(item + 1);
    }

    // The next number, which must exist; `what` says what it should be.
    double Next(const std::string &what)
    {
        if (index_ >= numbers_.size())
            Fail(numbers_.empty() ? 0 : numbers_.size() - 1,
                 "the table ends early: " + Item(index_) + " (" + what +
                     ") is missing; the list holds " +
                     Numbers(numbers_.size()));
        return numbers_[index_++];
    }

    // A count: a whole number in [low, high].
    long long Count(const std::string &what, long long low, long long high)
    {
        size_t item = index_;
        double value = Next(what);
        if (!(value >= static_cast<double>(low) &&
              value <= static_cast<double>(high)) ||
            value != std::floor(value))
            Fail(item, Item(item) + " should be " + what + " but is " +
                           FormatNumber(value));
        return static_cast<long long>(value);
    }

    size_t Remaining() const { return numbers_.size() - index_; }

    void ReadNode(int depth)
    {
        if (depth >= kMaxInputs)
            Fail(index_, "more than " + std::to_string(kMaxInputs) +
                             " inputs: the table nests too deep");
        if (static_cast<size_t>(depth) >= levels_.size()) {
            levels_.resize(static_cast<size_t>(depth) + 1);
            first_grids_.resize(static_cast<size_t>(depth) + 1);
        }
        const std::string input = Ordinal(depth);
        size_t count_item = index_;
        long long points = Count("the point count of " + input +
                                     " (a whole number, at least 1)",
                                 1, INT32_MAX);
        if (static_cast<size_t>(points) > Remaining())
            Fail(count_item, "the table ends early: " + Item(count_item) +
                                 " gives " + input + " " +
                                 std::to_string(points) +
                                 " grid points, but only " +
                                 Numbers(Remaining()) + " follow");
        size_t grid_item = index_;
        const double *grid = numbers_.data() + index_;
        index_ += static_cast<size_t>(points);
        NoteGrid(depth, grid, static_cast<size_t>(points), grid_item);

        size_t marker_item = index_;
        long long outputs =
            Count("0 (more inputs follow) or the number of outputs", 0,
                  INT32_MAX);
        if (outputs == 0) {
            for (long long p = 0; p < points; ++p)
                ReadNode(depth + 1);
            return;
        }
        NoteLeaf(depth, static_cast<int>(outputs), marker_item);
        unsigned long long values =
            static_cast<unsigned long long>(points) *
            static_cast<unsigned long long>(outputs);
        if (values > Remaining())
            Fail(marker_item,
                 "the table ends early: " + std::to_string(points) +
                     " points of " + std::to_string(outputs) +
                     " outputs need " + std::to_string(values) +
                     " values after " + Item(marker_item) + ", but only " +
                     Numbers(Remaining()) + " follow");
        NoteValues(numbers_.data() + index_, static_cast<size_t>(points));
        index_ += static_cast<size_t>(values);
        shape_.leaf_points += static_cast<size_t>(points);
    }

    void NoteGrid(int depth, const double *grid, size_t points, size_t item)
    {
        LevelShape &level = levels_[static_cast<size_t>(depth)];
        std::vector<double> &first = first_grids_[static_cast<size_t>(depth)];
        int n = static_cast<int>(points);
        if (level.nodes == 0) {
            level.min_points = level.max_points = n;
            level.lowest_first = grid[0];
            level.highest_last = grid[points - 1];
            first.assign(grid, grid + points);
        } else {
            level.min_points = std::min(level.min_points, n);
            level.max_points = std::max(level.max_points, n);
            level.lowest_first = std::min(level.lowest_first, grid[0]);
            level.highest_last = std::max(level.highest_last, grid[points - 1]);
            if (level.shared &&
                (first.size() != points ||
                 !std::equal(first.begin(), first.end(), grid)))
                level.shared = false;
        }
        ++level.nodes;
        level.union_grid.insert(level.union_grid.end(), grid, grid + points);
        // Evaluation brackets a point between two grid points of different
        // values: an equal pair divides by zero (inf and nan results), a
        // descending one picks the wrong interval.  Told once per input.
        for (size_t p = 1; p < points && level.ascending; ++p) {
            if (!(grid[p] > grid[p - 1])) {
                level.ascending = false;
                Warn(name_ + ": the grid of " + Ordinal(depth) +
                     (grid[p] == grid[p - 1] ? " repeats a point" : " descends") +
                     " at " + (offsets_.empty() ? "" : Item(item + p) + ", ") +
                     "grid point " + std::to_string(p + 1) + " of " +
                     std::to_string(points) +
                     " (" + FormatNumber(grid[p]) + " after " +
                     FormatNumber(grid[p - 1]) +
                     "); evaluation needs strictly ascending grids");
            }
        }
    }

    void NoteLeaf(int depth, int outputs, size_t item)
    {
        if (leaf_depth_ < 0) {
            leaf_depth_ = depth;
            leaf_deps_ = outputs;
            shape_.outputs.resize(static_cast<size_t>(outputs));
            return;
        }
        if (depth != leaf_depth_)
            Fail(item, "the sub-tables end at different depths: the first "
                       "has " + std::to_string(leaf_depth_ + 1) +
                           " inputs, the one ending at " + Item(item) +
                           " has " + std::to_string(depth + 1));
        if (outputs != leaf_deps_)
            Fail(item, "the sub-tables disagree on the number of outputs: " +
                           std::to_string(leaf_deps_) + " before, " +
                           std::to_string(outputs) + " at " + Item(item));
    }

    // Leaf values are point-major: point 0's outputs, then point 1's, ...
    void NoteValues(const double *values, size_t points)
    {
        size_t m = shape_.outputs.size();
        for (size_t p = 0; p < points; ++p) {
            for (size_t d = 0; d < m; ++d) {
                double v = values[p * m + d];
                OutputShape &out = shape_.outputs[d];
                if (std::isnan(v)) {
                    ++out.nan;
                } else if (std::isfinite(v)) {
                    out.min = out.finite ? std::min(out.min, v) : v;
                    out.max = out.finite ? std::max(out.max, v) : v;
                    ++out.finite;
                }
            }
        }
    }

    const std::vector<double> &numbers_;
    const std::string &name_;
    const std::string &text_;
    const std::vector<size_t> &offsets_;
    size_t index_ = 0;
    int leaf_depth_ = -1;
    int leaf_deps_ = 0;
    std::vector<LevelShape> levels_;
    std::vector<std::vector<double>> first_grids_;
    TableShape shape_;
};

} // namespace

bool TableShape::Rectilinear() const
{
    return std::all_of(levels.begin(), levels.end(),
                       [](const LevelShape &level) { return level.shared; });
}

TableShape CheckFlatTable(const std::vector<double> &numbers,
                          const std::string &name, const std::string &text,
                          const std::vector<size_t> &offsets)
{
    if (numbers.empty())
        DataError(name + ": no numbers: not a table");
    return FlatWalker(numbers, name, text, offsets).Walk();
}

std::string ReadWholeFile(const std::string &path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        DataError("cannot read " + path + ": " + std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        DataError("cannot read " + path + ": it is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        DataError("cannot read " + path + ": " + std::strerror(errno));
    // In pieces, so that a large file shows how far the reading is.
    constexpr size_t kPiece = 1 << 20;
    std::string content;
    const auto size = static_cast<unsigned long long>(info.st_size);
    Progress progress("reading " + path, size, Unit::Bytes);
    while (in) {
        const size_t old = content.size();
        content.resize(old + kPiece);
        in.read(&content[old], kPiece);
        content.resize(old + static_cast<size_t>(in.gcount()));
        progress.Update(content.size());
    }
    if (in.bad())
        DataError("cannot read " + path + ": read error");
    return content;
}

std::string PreparedNumberList(const Library &library, const std::string &text)
{
    size_t open = text.find('(');
    std::string list = open == std::string::npos ? text : text.substr(open + 1);
    library.prep_strtok(list.data(), ' ');
    return list;
}

TableFile ReadTableFile(const Library &library, const std::string &path,
                        const std::string &shown_as)
{
    TableFile file;
    file.path = path;
    file.text = ReadWholeFile(path);
    const std::string &name = shown_as.empty() ? path : shown_as;
    const std::string &text = file.text;
    if (text.find('\0') != std::string::npos)
        DataError(name + ": holds a NUL byte: not a table text file");

    size_t open = text.find('(');
    size_t base = open == std::string::npos ? 0 : open + 1;
    std::string list = PreparedNumberList(library, text);

    // The number list ends at the closing parenthesis, which "%g" text
    // carries on its last value ("21)"); a bare list may have none.
    size_t close = list.find(')');
    std::string_view numbers(list.data(),
                             close == std::string::npos ? list.size() : close);
    if (close != std::string::npos &&
        list.find_first_not_of(kSeparators, close + 1) != std::string::npos)
        Warn(name + ": text after the closing ')' is ignored");
    if (open != std::string::npos && close == std::string::npos)
        Warn(name + ": the statement has no closing ')'");

    std::vector<size_t> offsets;
    Progress progress("reading the numbers of " + name, numbers.size(),
                      Unit::Bytes);
    size_t pos = 0;
    while (pos < numbers.size()) {
        progress.Update(pos);
        size_t start = numbers.find_first_not_of(kSeparators, pos);
        if (start == std::string_view::npos)
            break;
        size_t stop = numbers.find_first_of(kSeparators, start);
        if (stop == std::string_view::npos)
            stop = numbers.size();
        std::string_view token = numbers.substr(start, stop - start);
        double value;
        if (!ParseNumber(token, &value))
            DataError(name + ":" + std::to_string(LineOf(text, base + start)) +
                      ": '" + std::string(token.substr(0, 40)) +
                      "' is not a number" +
                      (file.numbers.empty() ? HintForOtherForms(token) : ""));
        file.numbers.push_back(value);
        offsets.push_back(base + start);
        pos = stop;
    }
    // Line numbers only help in a file the user wrote.
    if (!shown_as.empty())
        offsets.clear();
    file.shape = CheckFlatTable(file.numbers, name, text, offsets);
    if (file.shape.items < file.numbers.size())
        Warn(name + ": " + Numbers(file.numbers.size() - file.shape.items) +
             " after the end of the table ignored");
    return file;
}

} // namespace tool
