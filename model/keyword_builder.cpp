/*
 * keyword_builder.cpp - the keyword road: one keyword per call makes,
 * loads, configures and links a model on the host's handle.
 *
 * Every keyword lives in one table with its match rule; a keyword that no
 * row matches is ignored (result 1) in one place.  Every call tolerates a
 * null handle, a handle without a model and a model that is not loaded:
 * it then does nothing that could reach a missing array.
 */
#include "model/keyword_builder.h"

#include <stdlib.h>

#include "build_config.h"
#include "model/flat_table.h"
#include "model/table_model.h"

namespace {

enum class Match {
    Exact,   // byte for byte
    NoCase,  // whole string, ASCII letters folded
};

enum class Action {
    Load,      // "table": load the FlatTable
    SetKind,   // the next variable's extrapolation kind
    SetType,   // the interpolation type
    Link,      // workspace, handle arrays, counts
};

struct KeywordRow {
    const char *text;
    Match match;
    Action action;
    int32_t code; // ExtrapKind or InterPolType code; 0 for Load and Link
};

// Tested in this order; the first match decides.
constexpr KeywordRow kKeywords[] = {
    {"table", Match::Exact, Action::Load, 0},
    {"linear", Match::NoCase, Action::SetKind, Linear},
    {"periodic", Match::NoCase, Action::SetKind, Periodic},
    {"halfperiod", Match::NoCase, Action::SetKind, HalfPeriod},
    {"constant", Match::NoCase, Action::SetKind, Constant},
    {"even", Match::NoCase, Action::SetKind, Even},
    {"odd", Match::NoCase, Action::SetKind, Odd},
    {"nospline", Match::NoCase, Action::SetType, NoSpline},
    {"lastspline", Match::NoCase, Action::SetType, LastSpline},
    {"deepspline", Match::NoCase, Action::SetType, DeepSpline},
    {"lookup", Match::NoCase, Action::SetType, Lookup},
    {"link", Match::NoCase, Action::Link, 0},
};

// Folds 'A'..'Z' only.  The byte is taken unsigned, so bytes of 0x80 and
// above pass through unchanged whatever the locale (tolower on a negative
// plain char would be undefined).
unsigned char FoldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool Matches(const char *keyword, const KeywordRow &row)
{
    const auto *k = reinterpret_cast<const unsigned char *>(keyword);
    const auto *t = reinterpret_cast<const unsigned char *>(row.text);
    for (;; ++k, ++t) {
        const unsigned char a = row.match == Match::NoCase ? FoldAscii(*k) : *k;
        if (a != *t)
            return false;
        if (*t == '\0')
            return true;
    }
}

const KeywordRow *FindKeyword(const char *keyword)
{
    for (const KeywordRow &row : kKeywords) {
        if constexpr (!build::kHasLookup) {
            if (row.code == Lookup)
                continue;
        }
        if (Matches(keyword, row))
            return &row;
    }
    return nullptr;
}

// The record starts zero-filled, so that one never loaded releases
// cleanly.  Whatever the handle held is overwritten, not released: a host
// may hand in a handle it never initialised.
int32_t MakeRecord(ModelHandle *handle)
{
    if (handle)
        handle->model = static_cast<TableModel *>(calloc(1, sizeof(TableModel)));
    return 0;
}

// A load replaces whatever the model held.  The workspace goes with the
// old tree (its flags are sized by the old num_inds), and the handle's
// array pointers are cleared, since they alias the arrays just released;
// the host links again.  A refused table leaves the model unloaded.
void Load(ModelHandle *handle, TableModel *model, const double *data)
{
    ReleaseWorkspace(model);
    handle->inputs = nullptr;
    handle->outputs = nullptr;
    handle->derivs = nullptr;
    LoadFlatTable(model, data);
}

// The k-th kind keyword sets variable k; the one that completes the list
// carries its kind into the leaves.  Kinds beyond num_inds are ignored,
// and so is every kind on an unloaded model (num_inds 0).
void SetKind(TableModel *model, int32_t kind)
{
    if (!model->extrap_kind || model->extrapIndex >= model->num_inds)
        return;
    model->extrap_kind[model->extrapIndex++] = kind;
    if (model->extrapIndex == model->num_inds)
        PropagateExtrap(&model->root, kind);
}

// "lookup" also turns every kind set so far into Constant; later kind
// keywords store what they say.
void SetType(TableModel *model, int32_t type)
{
    model->interPolType = type;
    if (type != Lookup || !model->extrap_kind)
        return;
    for (int32_t i = 0; i < model->extrapIndex && i < model->num_inds; ++i)
        model->extrap_kind[i] = Constant;
}

// Every "link" makes a fresh workspace with all flags 0 and releases the
// one made before, so that the flags always match the current num_inds.
// An unloaded model gets a workspace of no flags and counts 0.
void Link(ModelHandle *handle, TableModel *model, int32_t *num_inds_out,
          int32_t *num_deps_out)
{
    ReleaseWorkspace(model);
    auto *workspace = static_cast<EvalWorkspace *>(calloc(1, sizeof(EvalWorkspace)));
    if (workspace) {
        // At least one entry, so that range_flags is never null.
        const size_t count = model->num_inds > 0 ? static_cast<size_t>(model->num_inds) : 1;
        workspace->range_flags = static_cast<int32_t *>(calloc(count, sizeof(int32_t)));
        if (!workspace->range_flags) {
            free(workspace);
            workspace = nullptr;
        }
    }
    model->workspace = workspace;

    handle->inputs = model->inputs;
    handle->outputs = model->outputs;
    handle->derivs = model->derivs;
    if (num_inds_out)
        *num_inds_out = model->num_inds;
    if (num_deps_out)
        *num_deps_out = model->num_deps;
}

} // namespace

int32_t CreateModel(const char *keyword, const double *data,
                    ModelHandle *handle, int32_t *num_inds_out,
                    int32_t *num_deps_out)
{
    if (!keyword)
        return MakeRecord(handle);
    TableModel *model = handle ? handle->model : nullptr;
    const KeywordRow *row = FindKeyword(keyword);
    if (!model || !row)
        return 1;

    switch (row->action) {
    case Action::Load:
        Load(handle, model, data);
        break;
    case Action::SetKind:
        SetKind(model, row->code);
        break;
    case Action::SetType:
        SetType(model, row->code);
        break;
    case Action::Link:
        Link(handle, model, num_inds_out, num_deps_out);
        break;
    }
    return 1;
}
