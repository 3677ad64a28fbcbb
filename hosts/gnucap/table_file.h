/*
 * table_file.h - the TABLE file of a pwltab device: the statement
 * ".MODEL name pwl TABLE=( ... )" on one line or continued with "+ ", or a
 * bare number list, read into the FlatTable the library's "table" keyword
 * takes.
 *
 * The library trusts its input and is given no length, so the numbers are
 * checked here first with tarsolin_flat_check: a word that is not a number
 * or a malformed table is refused with the line at fault.
 *
 * SPDX-License-Identifier: GPL-3.0-or-later
 */
#ifndef PWLTAB_TABLE_FILE_H
#define PWLTAB_TABLE_FILE_H

#include <string>
#include <vector>

#include "table_library.h"

namespace pwltab {

struct TableFile {
    std::vector<double> flat;  // exactly the numbers the table spans
    int num_inds = 0;
    int num_deps = 0;
    size_t extra_numbers = 0;  // numbers after the table, ignored
};

// Throws std::runtime_error naming path (and the line) when the file
// cannot be read or holds no table the library loads.  The library's
// pwl_prep_strtok removes the continuation marks, as for any host.
TableFile ReadTableFile(const TableLibrary &library, const std::string &path);

} // namespace pwltab

#endif
