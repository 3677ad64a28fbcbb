/*
 * table_library.h - the table-model library as the pwltab device uses it:
 * loaded with dlopen, its exports resolved by the names the public header
 * gives, one model per device instance.
 *
 * Nothing here knows gnucap; failures throw std::runtime_error with a
 * message the device prefixes with its own label.
 *
 * SPDX-License-Identifier: GPL-3.0-or-later
 */
#ifndef PWLTAB_TABLE_LIBRARY_H
#define PWLTAB_TABLE_LIBRARY_H

#include <string>
#include <vector>

#include "tarsolin_host_stub.h"

namespace pwltab {

// One dlopen of the library: the handle stays open as long as the object.
class TableLibrary {
  public:
    // Opens path (a bare file name goes through the loader's search path)
    // and resolves every export the device calls.
    explicit TableLibrary(const std::string &path);
    ~TableLibrary();
    TableLibrary(const TableLibrary &) = delete;
    TableLibrary &operator=(const TableLibrary &) = delete;

    const std::string &path() const { return path_; }
    // Only the current build exports Tarsolin_GetInterPolType, and only it
    // knows the "lookup" interpolation.
    bool has_lookup() const { return get_interpol_type_ != nullptr; }

    Tarsolin_CreateModel_fn create_model;
    Tarsolin_Evaluate_fn evaluate;
    Tarsolin_FreeModel_fn free_model;
    pwl_prep_strtok_fn prep_strtok;

  private:
    void *Resolve(const char *name, bool required);

    std::string path_;
    void *handle_;
    Tarsolin_GetInterPolType_fn get_interpol_type_;
};

// A loaded, linked model.  The keywords are sent in the order the library
// expects: the table, the interpolation type, one extrapolation kind per
// input, then "link".
class TableModelInstance {
  public:
    // flat must hold a table tarsolin_flat_check accepted; the library
    // copies it.
    TableModelInstance(const TableLibrary &library, std::vector<double> &flat,
                       const std::string &interp_keyword,
                       const std::vector<std::string> &extrap_keywords);
    ~TableModelInstance();
    TableModelInstance(const TableModelInstance &) = delete;
    TableModelInstance &operator=(const TableModelInstance &) = delete;

    int num_inds() const { return num_inds_; }
    int num_deps() const { return num_deps_; }

    // Evaluates at inputs[0..num_inds); the range flags then describe this
    // evaluation only (they are cleared first).
    void Evaluate(const double *inputs);
    double output(int d) const { return handle_.outputs[d]; }
    double deriv(int d, int i) const { return handle_.derivs[d][i]; }
    int range_flags(int i) const
    {
        return handle_.model->workspace->range_flags[i];
    }

  private:
    const TableLibrary &library_;
    ModelHandle handle_;
    int num_inds_ = 0;
    int num_deps_ = 0;
};

} // namespace pwltab

#endif
