/*
 * table_library.cpp - loading the table-model library and driving one
 * model through its keyword road.
 *
 * SPDX-License-Identifier: GPL-3.0-or-later
 */
#include "table_library.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

namespace pwltab {

// Every export is resolved here, so a library that lacks a required one fails at construction, not
// at its first call.
TableLibrary::TableLibrary(const std::string &path)
    : create_model(nullptr), evaluate(nullptr), free_model(nullptr),
      prep_strtok(nullptr), path_(path), handle_(nullptr),
      get_interpol_type_(nullptr)
{
    // Drops any earlier loader error, so the text read after a failed dlopen belongs to this call.
    dlerror();
    // RTLD_NOW makes unresolved functions fail here instead of during an evaluation; RTLD_LOCAL
    // keeps the library's symbols from satisfying later loads.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char *why = dlerror();
        throw std::runtime_error("cannot load the table library " + path +
                                 ": " + (why ? why : "unknown reason"));
    }
    try {
        create_model = reinterpret_cast<Tarsolin_CreateModel_fn>(
            Resolve(TARSOLIN_NAME_CREATE_MODEL, true));
        evaluate = reinterpret_cast<Tarsolin_Evaluate_fn>(
            Resolve(TARSOLIN_NAME_EVALUATE, true));
        free_model = reinterpret_cast<Tarsolin_FreeModel_fn>(
            Resolve(TARSOLIN_NAME_FREE_MODEL, true));
        prep_strtok = reinterpret_cast<pwl_prep_strtok_fn>(
            Resolve(TARSOLIN_NAME_PREP_STRTOK, true));
        // Optional: a null result is kept and makes has_lookup() false.
        get_interpol_type_ = reinterpret_cast<Tarsolin_GetInterPolType_fn>(
            Resolve(TARSOLIN_NAME_GET_INTERPOL_TYPE, false));
    } catch (...) {
        // The destructor does not run when a constructor throws, so the handle is closed here.
        dlclose(handle_);
        throw;
    }
}

// Unmaps the code behind the function pointers, so every TableModelInstance must be destroyed
// first.
TableLibrary::~TableLibrary() { dlclose(handle_); }

void *TableLibrary::Resolve(const char *name, bool required)
{
    void *symbol = dlsym(handle_, name);
    if (!symbol && required)
        throw std::runtime_error(path_ + " is not the table library: it has no " +
                                 name);
    return symbol;
}

TableModelInstance::TableModelInstance(
    const TableLibrary &library, std::vector<double> &flat,
    const std::string &interp_keyword,
    const std::vector<std::string> &extrap_keywords)
    : library_(library)
{
    std::memset(&handle_, 0, sizeof handle_);
    // The null keyword returns 0 whatever happens, so only handle_.model tells whether a record
    // was made.
    library_.create_model(nullptr, nullptr, &handle_, nullptr, nullptr);
    if (!handle_.model)
        throw std::runtime_error("the table library made no model");
    // Keyword calls return 1 even when refused. A refused table shows only after "link", as zero
    // counts, which the test below catches.
    library_.create_model("table", flat.data(), &handle_, nullptr, nullptr);
    library_.create_model(interp_keyword.c_str(), nullptr, &handle_, nullptr,
                          nullptr);
    for (const std::string &kind : extrap_keywords)
        library_.create_model(kind.c_str(), nullptr, &handle_, nullptr, nullptr);
    int32_t inds = 0, deps = 0;
    library_.create_model("link", nullptr, &handle_, &inds, &deps);
    num_inds_ = inds;
    num_deps_ = deps;
    if (num_inds_ < 1 || num_deps_ < 1 || !handle_.inputs || !handle_.outputs ||
        !handle_.derivs || !handle_.model->workspace) {
        // As in TableLibrary, a throw here skips the destructor, so the model is released first.
        library_.free_model(&handle_);
        throw std::runtime_error("the table library refused the table");
    }
}

TableModelInstance::~TableModelInstance() { library_.free_model(&handle_); }

void TableModelInstance::Evaluate(const double *inputs)
{
    // Evaluation only ORs bits into the flags, so without this reset an earlier point's
    // out-of-range bits would remain.
    int32_t *flags = handle_.model->workspace->range_flags;
    for (int i = 0; i < num_inds_; ++i) {
        handle_.inputs[i] = inputs[i];
        flags[i] = 0;
    }
    library_.evaluate(&handle_);
}

} // namespace pwltab
