/*
 * node_arrays.cpp - making and freeing the arrays of a tree.
 */
#include "model/node_arrays.h"

#include <stdlib.h>

double *NewDoubles(int64_t n)
{
    return static_cast<double *>(malloc(static_cast<size_t>(n) * sizeof(double)));
}

double **NewRows(int32_t rows, int64_t n)
{
    double **r = static_cast<double **>(calloc(rows, sizeof(double *)));
    if (!r)
        return nullptr;
    for (int32_t i = 0; i < rows; ++i) {
        r[i] = NewDoubles(n);
        if (!r[i]) {
            FreeRows(r, i);
            return nullptr;
        }
    }
    return r;
}

double ***NewLevelRows(int32_t levels, int32_t rows, int64_t n)
{
    double ***r = static_cast<double ***>(calloc(levels, sizeof(double **)));
    if (!r)
        return nullptr;
    for (int32_t j = 0; j < levels; ++j) {
        r[j] = NewRows(rows, n);
        if (!r[j]) {
            FreeLevelRows(r, j, rows);
            return nullptr;
        }
    }
    return r;
}

void FreeRows(double **rows, int32_t count)
{
    if (!rows)
        return;
    for (int32_t r = 0; r < count; ++r)
        free(rows[r]);
    free(rows);
}

void FreeLevelRows(double ***level_rows, int32_t levels, int32_t rows)
{
    if (!level_rows)
        return;
    for (int32_t j = 0; j < levels; ++j)
        FreeRows(level_rows[j], rows);
    free(level_rows);
}

void DropRows(double ***rows, int32_t count)
{
    FreeRows(*rows, count);
    *rows = nullptr;
}

void DropLevelRows(double ****level_rows, int32_t levels, int32_t rows)
{
    FreeLevelRows(*level_rows, levels, rows);
    *level_rows = nullptr;
}
