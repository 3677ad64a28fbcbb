/*
 * tarsolin_host_stub.h - TEMPORARY: remove once include/tarsolin.h carries
 * the dlsym name macros and function-pointer typedefs, and
 * include/tarsolin_table.h (tarsolin_flat_check) is installed beside it.
 *
 * Until then it declares the few of them this host uses, to the same names
 * and signatures.  Each part steps aside as soon as the real header offers
 * it.
 *
 * SPDX-License-Identifier: GPL-3.0-or-later
 */
#ifndef TARSOLIN_HOST_STUB_H
#define TARSOLIN_HOST_STUB_H

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include "tarsolin.h"

#ifndef TARSOLIN_NAME_CREATE_MODEL
#ifdef __cplusplus
extern "C" {
#endif
/* dlsym returns an untyped address, so the compiler cannot catch a signature here that differs
   from the export's. */
typedef int32_t (*Tarsolin_CreateModel_fn)(const char *keyword, double *data,
                                           ModelHandle *handle,
                                           int32_t *num_inds_out,
                                           int32_t *num_deps_out);
typedef int32_t (*Tarsolin_Evaluate_fn)(ModelHandle *handle);
typedef int32_t (*Tarsolin_FreeModel_fn)(ModelHandle *handle);
typedef int32_t (*Tarsolin_GetInterPolType_fn)(ModelHandle *handle);
typedef int (*pwl_prep_strtok_fn)(char *line, char c);
#ifdef __cplusplus
}
#endif
#define TARSOLIN_NAME_CREATE_MODEL "Tarsolin_CreateModel"
#define TARSOLIN_NAME_EVALUATE "Tarsolin_Evaluate"
#define TARSOLIN_NAME_FREE_MODEL "Tarsolin_FreeModel"
#define TARSOLIN_NAME_GET_INTERPOL_TYPE "Tarsolin_GetInterPolType"
/* This export is a C++ function, so dlsym needs its mangled name. */
#define TARSOLIN_NAME_PREP_STRTOK "_Z15pwl_prep_strtokPcc"
#endif

#if defined(__has_include)
#if __has_include("tarsolin_table.h")
#include "tarsolin_table.h"
/* Skips the definitions below, which would otherwise clash with those of the included header. */
#define TARSOLIN_HOST_STUB_HAS_TABLE_H 1
#endif
#endif

#ifndef TARSOLIN_HOST_STUB_HAS_TABLE_H
/* index is the offending element of the flat array, or its length when the table ends early; what
   points to a string literal and is never freed. */
typedef struct tarsolin_flat_fault {
    size_t index;
    const char *what;
} tarsolin_flat_fault;

/* What one walk of a FlatTable learns; the depth and output count of the
 * first leaf bind every other leaf. */
typedef struct tarsolin_stub_walk {
    const double *flat;
    size_t length;
    /* Index of the next unread element; it never passes length. */
    size_t next;
    /* Stays -1 until the first leaf is met. */
    int32_t leaf_depth;
    int32_t leaf_deps;
    tarsolin_flat_fault fault;
} tarsolin_stub_walk;

/* Always returns 0, so a caller can record the fault and fail in one statement. */
static inline int tarsolin_stub_fail(tarsolin_stub_walk *w, size_t index,
                                     const char *what)
{
    w->fault.index = index;
    w->fault.what = what;
    return 0;
}

/* A count at w->next: finite, whole and within [low, high]. */
static inline int tarsolin_stub_count(tarsolin_stub_walk *w, double low,
                                      double high, double *count)
{
    if (w->next >= w->length)
        return tarsolin_stub_fail(w, w->length, "the table ends early");
    double c = w->flat[w->next];
    /* Written as a negated range test so that NaN, which fails both comparisons, is refused too. */
    if (!(c >= low && c <= high) || c != floor(c))
        return tarsolin_stub_fail(w, w->next, "a count is not a whole number in range");
    *count = c;
    w->next++;
    return 1;
}

/* Consumes one node: point count, grid values, marker, then sub-tables or output values. For {2,
   0, 1, 1, 5, 6} the count is 2, the grid 0 and 1, the marker 1 and the values 5 and 6; next moves
   1, 3, 4, 6. */
static inline int tarsolin_stub_node(tarsolin_stub_walk *w, int32_t depth)
{
    /* Bounds the recursion, whose depth the data decides. */
    if (depth >= TARSOLIN_MAX_LEVELS)
        return tarsolin_stub_fail(w, w->next, "the table nests too deep");
    double points, marker;
    if (!tarsolin_stub_count(w, 1.0, (double)TARSOLIN_MAX_AXIS_POINTS, &points))
        return 0;
    /* Comparing with what remains avoids a sum that could wrap; next <= length keeps the
       subtraction valid. */
    if (w->length - w->next < (size_t)points)
        return tarsolin_stub_fail(w, w->length, "the table ends early");
    w->next += (size_t)points;
    if (!tarsolin_stub_count(w, 0.0, (double)INT32_MAX, &marker))
        return 0;
    /* Marker 0 means an interior node with one sub-table per grid point; any other marker is a
       leaf's output count. */
    if (marker == 0.0) {
        for (double p = 0; p < points; p++)
            if (!tarsolin_stub_node(w, depth + 1))
                return 0;
        return 1;
    }
    if (w->leaf_depth < 0) {
        w->leaf_depth = depth;
        w->leaf_deps = (int32_t)marker;
    } else if (w->leaf_depth != depth || w->leaf_deps != (int32_t)marker) {
        /* The count call has already stepped past the marker, hence next - 1. */
        return tarsolin_stub_fail(w, w->next - 1,
                                  "leaves differ in depth or output count");
    }
    /* Multiplied as doubles because the product can exceed int32; the cast below happens only once
       it is known to fit. */
    double values = points * marker;
    if ((double)(w->length - w->next) < values)
        return tarsolin_stub_fail(w, w->length, "the table ends early");
    w->next += (size_t)values;
    return 1;
}

/* Returns 1 when a whole table was read, writing the counts, or 0, writing only fault. Each result
   pointer may be NULL. Elements after the table are accepted, so used can be less than length. */
static inline int tarsolin_flat_check(const double *flat, size_t length,
                                      int32_t *num_inds, int32_t *num_deps,
                                      size_t *used, tarsolin_flat_fault *fault)
{
    tarsolin_stub_walk w = {flat, length, 0, -1, 0, {0, NULL}};
    int ok = flat != NULL && tarsolin_stub_node(&w, 0);
    if (!ok && flat == NULL)
        tarsolin_stub_fail(&w, 0, "no table");
    if (ok) {
        /* Depth counts from 0, so a single-axis table has leaf_depth 0 and one input. */
        if (num_inds) *num_inds = w.leaf_depth + 1;
        if (num_deps) *num_deps = w.leaf_deps;
        if (used) *used = w.next;
    } else if (fault) {
        *fault = w.fault;
    }
    return ok;
}
#endif

#endif /* TARSOLIN_HOST_STUB_H */
