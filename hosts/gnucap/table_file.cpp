/*
 * table_file.cpp - reading and checking a TABLE file.
 *
 * SPDX-License-Identifier: GPL-3.0-or-later
 */
#include "table_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pwltab {
namespace {

// Blank, comma and line feed separate the library's tokens; tabs and
// carriage returns (two-character line ends) count as blanks here.
constexpr const char kSeparators[] = " ,\n\t\r";

std::string ReadWhole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the table file " + path + ": " +
                                 std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw std::runtime_error("cannot read the table file " + path);
    return text.str();
}

size_t LineOf(const std::string &text, size_t offset)
{
    return 1 + static_cast<size_t>(std::count(
                   text.begin(), text.begin() + std::min(offset, text.size()),
                   '\n'));
}

// One number of the list: the whole word must read as a double, apart
// from the closing parenthesis the last one carries.
bool ParseNumber(std::string word, double *value)
{
    while (!word.empty() && word.back() == ')')
        word.pop_back();
    if (word.empty())
        return false;
    char *end = nullptr;
    *value = std::strtod(word.c_str(), &end);
    return *end == '\0';
}

} // namespace

TableFile ReadTableFile(const TableLibrary &library, const std::string &path)
{
    std::string text = ReadWhole(path);
    // The statement head ends at the first "("; a bare list has none.
    size_t open = text.find('(');
    size_t start = open == std::string::npos ? 0 : open + 1;
    std::vector<char> list(text.begin() + static_cast<std::ptrdiff_t>(start),
                           text.end());
    list.push_back('\0');
    library.prep_strtok(list.data(), ' ');

    std::vector<double> numbers;
    std::vector<size_t> offsets;
    const char *base = list.data();
    for (const char *p = base; *p;) {
        size_t skip = std::strspn(p, kSeparators);
        p += skip;
        if (!*p)
            break;
        size_t len = std::strcspn(p, kSeparators);
        std::string word(p, len);
        if (word != ")") {
            double value = 0;
            size_t offset = start + static_cast<size_t>(p - base);
            if (!ParseNumber(word, &value))
                throw std::runtime_error(
                    path + ":" + std::to_string(LineOf(text, offset)) + ": \"" +
                    word + "\" is not a number");
            numbers.push_back(value);
            offsets.push_back(offset);
        }
        p += len;
    }

    TableFile table;
    int32_t inds = 0, deps = 0;
    size_t used = 0;
    tarsolin_flat_fault fault = {0, nullptr};
    if (!tarsolin_flat_check(numbers.data(), numbers.size(), &inds, &deps,
                             &used, &fault)) {
        std::string where = path;
        if (fault.index < offsets.size())
            where += ":" + std::to_string(LineOf(text, offsets[fault.index]));
        throw std::runtime_error(where + ": not a table (item " +
                                 std::to_string(fault.index + 1) + ": " +
                                 (fault.what ? fault.what : "malformed") + ")");
    }
    table.num_inds = inds;
    table.num_deps = deps;
    table.extra_numbers = numbers.size() - used;
    numbers.resize(used);
    table.flat = std::move(numbers);
    return table;
}

} // namespace pwltab
