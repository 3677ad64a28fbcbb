/*
 * kernels.h - placing an input on one axis, and the segment kernels that
 * turn the values around it into one value and one slope.
 *
 * The kernels know nothing of extrapolation kinds: tree evaluation maps the
 * input first (extrapolation.h) and calls them only for an input inside the
 * grid.  They validate nothing; non-finite values propagate by ordinary
 * floating-point arithmetic, except where stated.
 *
 * Bracketing search on an axis x[0..n-1] (BracketIndex returns i, the first
 * k with t < x[k], or n):
 *
 *   input               i        evaluation
 *   t < x[0]            0        below the grid
 *   t == x[0]           1        inside, segment x[0]..x[1]
 *   t == x[k], 0<k<n-1  k+1      inside, segment to the right of x[k]
 *   t == x[n-1]         n        at or above the grid (last point's value)
 *   t > x[n-1]          n        at or above the grid
 *   NaN                 n        at or above the grid (compares false)
 *
 * EvalSpline's segment search differs on purpose: an input at an interior
 * grid point takes the segment to its left, at its end (the curve is
 * continuous, so the value is the same).
 *
 * These run once per dependent at every visited node of every evaluation:
 * they are inline, allocate nothing and do no setup.
 */
#ifndef TARSOLIN_KERNELS_H
#define TARSOLIN_KERNELS_H

#include <cfloat>
#include <cmath>
#include <cstdint>

// Value and slope of one segment, one dependent.
struct ValueSlope {
    double value;
    double slope;
};

// Index of the first element of x[begin..n) for which pred holds, or n.
// Scans in blocks whose comparisons carry no early exit (so the compiler
// can do them side by side), then finds the element inside the block that
// holds one: the same index a plain scan from begin returns, for every
// input and every grid, NaN included.
template <typename Pred>
inline int32_t FirstWhere(const double *x, int32_t begin, int32_t n, Pred pred)
{
    constexpr int32_t kBlock = 8;
    int32_t k = begin;
    for (; k + kBlock <= n; k += kBlock) {
        int hits = 0;
        for (int32_t j = 0; j < kBlock; ++j)
            hits |= pred(x[k + j]);
        if (hits)
            break;
    }
    for (; k < n; ++k) {
        if (pred(x[k]))
            return k;
    }
    return n;
}

// The bracketing search: the first k with t < x[k], or n (table above).
inline int32_t BracketIndex(double t, const double *x, int32_t n)
{
    return FirstWhere(x, 0, n, [t](double xk) { return t < xk; });
}

// t matches a grid point when it lies closer than the machine epsilon
// 2^-52, an absolute tolerance: above magnitude 1 only equality matches.
inline bool GridPointMatch(double t, double xk)
{
    return std::fabs(t - xk) < DBL_EPSILON;
}

// The straight segment from (x_lo, lower) to (x_hi, upper) at t.
inline ValueSlope LinearSegment(double lower, double upper, double x_lo,
                                double x_hi, double t)
{
    const double slope = (upper - lower) / (x_hi - x_lo);
    return {slope * (t - x_lo) + lower, slope};
}

// The lookup segment: the linear segment when both values are finite and
// t matches x_lo or x_hi, with the slope stored through *slope; otherwise
// +inf and *slope is left as it was.
inline double LookupSegment(double lower, double upper, double x_lo,
                            double x_hi, double t, double *slope)
{
    if (!std::isfinite(lower) || !std::isfinite(upper) ||
        !(GridPointMatch(t, x_hi) || GridPointMatch(t, x_lo)))
        return INFINITY;
    const ValueSlope segment = LinearSegment(lower, upper, x_lo, x_hi, t);
    *slope = segment.slope;
    return segment.value;
}

// EvalSpline's segment: the first k in 0..n-2 with t <= x[k+1], or -1 when
// there is none (a NaN input, or n < 2).
inline int32_t SplineSegment(double t, const double *x, int32_t n)
{
    const int32_t j = FirstWhere(x, 1, n, [t](double xj) { return t <= xj; });
    return j < n ? j - 1 : -1;
}

// The cubic Bezier segment k of the coefficient array c at t: value, and
// slope through *slope.  The order of operations is part of the result.
inline double EvalSplineSegment(double *slope, const double *x,
                                const double *c, double t, int32_t k)
{
    const double h = x[k + 1] - x[k];
    const double s = (t - x[k]) / h;
    const double p0 = c[3 * k], p1 = c[3 * k + 1], p2 = c[3 * k + 2],
                 p3 = c[3 * k + 3];
    // Power-basis coefficients of the segment in s.
    const double g = 3 * (p1 - p0);
    const double m = 3 * (p2 - p1) - g;
    const double l = p3 - p0 - 3 * (p2 - p1);
    *slope = (g + s * (2 * m + 3 * l * s)) * (1 / h);
    return p0 + s * (g + s * (m + s * l));
}

// The spline of coefficient array c over grid x (n points) at t: value,
// slope through *slope.  No segment (NaN input): value 0, slope 0.  Tree
// evaluation asks only for x[0] <= t < x[n-1], and finds the segment once
// per node with SplineSegment for all its dependents.
double EvalSpline(double *slope, const double *x, const double *c, double t,
                  int32_t n);

#endif
