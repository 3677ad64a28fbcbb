/*
 * table_file.h - a table text file as the tool reads it: the statement
 * ".MODEL xxxxxxx pwl TABLE=( ... ) " on one line or continued with "+ ",
 * or a bare number list, turned into the FlatTable the library's "table"
 * keyword takes.
 *
 * The continuation marks are removed by the library's own pwl_prep_strtok,
 * as a host does.  The numbers are then checked as a FlatTable (the
 * library trusts its input and cannot tell a short array from a long
 * one): every count a whole number, no item missing, every leaf at one
 * depth with one number of outputs.  A file that fails is refused with a
 * message that names the item and its line.
 */
#ifndef TARSOLIN_TOOL_TABLE_FILE_H
#define TARSOLIN_TOOL_TABLE_FILE_H

#include <cstddef>
#include <string>
#include <vector>

#include "library.h"

namespace tool {

// One level of the tree: the axes of one input over all its sub-tables.
struct LevelShape {
    size_t nodes = 0;          // sub-tables at this level (axes of the input)
    int min_points = 0;        // fewest and most grid points of one axis
    int max_points = 0;
    double lowest_first = 0;   // smallest first grid point of any axis
    double highest_last = 0;   // largest last grid point of any axis
    bool shared = true;        // every axis has the same grid
    bool ascending = true;     // no grid descends anywhere
    std::vector<double> union_grid; // every grid value, sorted, once each
};

// One output over every leaf point.
struct OutputShape {
    double min = 0, max = 0;   // over the finite values
    size_t finite = 0;         // how many values are finite
    size_t nan = 0;
};

struct TableShape {
    int num_inds = 0;
    int num_deps = 0;
    std::vector<LevelShape> levels;   // num_inds entries
    std::vector<OutputShape> outputs; // num_deps entries
    size_t leaf_points = 0;           // grid points of all leaves together
    size_t items = 0;                 // numbers the encoding consumed

    // Every axis of every level shares one grid: the table is rectilinear
    // and the MDX form can hold it.
    bool Rectilinear() const;
};

struct TableFile {
    std::string path;
    std::string text;            // the file as read
    std::vector<double> numbers; // the FlatTable
    TableShape shape;
    // Names of the inputs and outputs where the source gives them (the
    // header row of a CSV file); empty otherwise.
    std::vector<std::string> input_names;
    std::vector<std::string> output_names;
};

// Reads the whole file; throws a data error naming path and the system's
// reason when it is missing, a directory or unreadable.
std::string ReadWholeFile(const std::string &path);

// Reads and checks a table text file (see above).  Warnings (numbers after
// the table, a grid that is not strictly ascending) go to standard error;
// errors throw.  Messages name the file shown_as when it is given (a file
// converted from the user's), without line numbers.
TableFile ReadTableFile(const Library &library, const std::string &path,
                        const std::string &shown_as = std::string());

// The "+ "-free number list of a table text, as pwl_prep_strtok leaves it:
// the text after the first "(" (all of it when there is none), with the
// continuation marks replaced by blanks.
std::string PreparedNumberList(const Library &library, const std::string &text);

// Checks numbers as a FlatTable and describes it; throws a data error
// that starts with `name` when it is malformed.  offsets[i] is the byte
// offset of number i in text (for line numbers in messages), or empty.
TableShape CheckFlatTable(const std::vector<double> &numbers,
                          const std::string &name, const std::string &text,
                          const std::vector<size_t> &offsets);

} // namespace tool

#endif
