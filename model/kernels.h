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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Value and slope of one segment, one dependent.
struct ValueSlope {
    double value;
    double slope;
};

// The comparisons the two searches stop at.
enum class Stop { Below, NotAbove }; // t < x[k], t <= x[k]

template <Stop stop>
inline bool StopsAt(double t, double xk)
{
    return stop == Stop::Below ? t < xk : t <= xk;
}

// Index of the first k in [begin, n) at which the scan stops, or n.  Where
// the target has SSE2 (every x86-64), blocks of eight points are compared
// side by side without an early exit, and the block that holds a stop is
// then scanned point by point: the same index a plain scan from begin
// gives, for every input and every grid, NaN included (the vector
// comparisons are the ordered ones of the scalar operators).
template <Stop stop>
inline int32_t FirstStop(double t, const double *x, int32_t begin, int32_t n)
{
    int32_t k = begin;
#if defined(__SSE2__)
    const __m128d tv = _mm_set1_pd(t);
    const auto hits = [tv](const double *pair) {
        const __m128d xs = _mm_loadu_pd(pair);
        return stop == Stop::Below ? _mm_cmplt_pd(tv, xs) : _mm_cmple_pd(tv, xs);
    };
    for (; n - k >= 8; k += 8) {
        const __m128d any = _mm_or_pd(_mm_or_pd(hits(x + k), hits(x + k + 2)),
                                      _mm_or_pd(hits(x + k + 4), hits(x + k + 6)));
        if (_mm_movemask_pd(any))
            break;
    }
#endif
    for (; k < n; ++k) {
        if (StopsAt<stop>(t, x[k]))
            return k;
    }
    return n;
}

// Below this many points the blocked scan is as fast as bisection.
constexpr int32_t kBisectFrom = 16;

// FirstStop on a grid that is non-decreasing and free of NaN (duplicates,
// -0 beside +0 and infinite points allowed).  There the stop predicate is
// false up to one index and true from it on, for every t (NaN included:
// false everywhere), so bisection for the first true index gives exactly
// the scan's result, in about log2(n - begin) comparisons without a
// data-dependent branch.  On any other grid the result is unspecified.
template <Stop stop>
inline int32_t Bisect(double t, const double *x, int32_t begin, int32_t n)
{
    int32_t len = n - begin;
    if (len <= 0)
        return n;
    // The answer lies in [base, base + len]; base + len means "no stop".
    const double *base = x + begin;
    while (len > 1) {
        const int32_t half = len / 2;
        base = StopsAt<stop>(t, base[half - 1]) ? base : base + half;
        len -= half;
    }
    return static_cast<int32_t>(base - x) + (StopsAt<stop>(t, *base) ? 0 : 1);
}

// Bisect, or the blocked scan on a short stretch from the grid's start.
template <Stop stop>
inline int32_t FirstStopSorted(double t, const double *x, int32_t begin, int32_t n)
{
    return n - begin < kBisectFrom ? FirstStop<stop>(t, x, begin, n)
                                   : Bisect<stop>(t, x, begin, n);
}

// The bracketing search: the first k with t < x[k], or n (table above).
inline int32_t BracketIndex(double t, const double *x, int32_t n)
{
    return FirstStop<Stop::Below>(t, x, 0, n);
}

// BracketIndex on a non-decreasing, NaN-free grid (FirstStopSorted).
inline int32_t BracketIndexSorted(double t, const double *x, int32_t n)
{
    return FirstStopSorted<Stop::Below>(t, x, 0, n);
}

// The bracketing search and EvalSpline's segment search in one scan:
// returns BracketIndex(t, x, n) and, when 0 < i < n (an input inside the
// grid, the only case tree evaluation splines), stores
// SplineSegment(t, x, n) in *segment.  Both searches stop at the first
// point not below t; they differ only when t equals it, and only then is
// a second, short scan needed.  Exact for every grid, ascending or not.
inline int32_t BracketWithSegment(double t, const double *x, int32_t n,
                                  int32_t *segment)
{
    const int32_t s = FirstStop<Stop::NotAbove>(t, x, 0, n);
    if (s == n)
        return n;
    if (t < x[s]) {
        *segment = s - 1;
        return s;
    }
    // t == x[s]: the bracket lies further on, EvalSpline's segment ends here
    // (or, at the first point, at the next point not below t).
    const int32_t i = FirstStop<Stop::Below>(t, x, s + 1, n);
    if (i < n)
        *segment = s > 0 ? s - 1 : FirstStop<Stop::NotAbove>(t, x, 1, n) - 1;
    return i;
}

// BracketWithSegment on a non-decreasing, NaN-free grid.  There the first
// point not below t is the first of the run of points equal to t that ends
// at the bracket, so EvalSpline's segment ends one point before the
// bracket unless t equals the point before it.
inline int32_t SegmentOfBracketSorted(double t, const double *x, int32_t i)
{
    const bool on_point = i >= 2 && t <= x[i - 1];
    return (on_point ? FirstStopSorted<Stop::NotAbove>(t, x, 1, i) : i) - 1;
}

inline int32_t BracketWithSegmentSorted(double t, const double *x, int32_t n,
                                        int32_t *segment)
{
    const int32_t i = FirstStopSorted<Stop::Below>(t, x, 0, n);
    if (i > 0 && i < n)
        *segment = SegmentOfBracketSorted(t, x, i);
    return i;
}

// True when cell `hint` brackets t, x[hint-1] <= t < x[hint] with
// 0 < hint < n.  On a non-decreasing grid every point before hint is then
// <= t, so hint is exactly BracketIndex(t, x, n); NaN never passes.  Two
// comparisons: a remembered cell costs a stream that jumps about almost
// nothing, and spares a stream that walks the whole search.
inline bool CellHolds(double t, const double *x, int32_t n, int32_t hint)
{
    return hint > 0 && hint < n && x[hint - 1] <= t && t < x[hint];
}

// A guess at t's cell from the mean spacing, scale = (n - 1) / (x[n-1] -
// x[0]): a cell in [1, n-1], or 0 when t lies outside [x[0], x[n-1]) or is
// NaN, or scale is not finite (the quotient is tested before it becomes an
// integer).  Only a starting point: the search below checks it.
inline int32_t GuessCell(double t, const double *x, int32_t n, double scale)
{
    const double q = (t - x[0]) * scale;
    if (!(q >= 0 && q < n - 1))
        return 0;
    return static_cast<int32_t>(q) + 1;
}

// BracketIndexSorted searched outward from the guessed cell g (0: none):
// steps of 1, 2, 4, ... away from it until a point on the far side of t
// bounds the bracket, then bisection between the last two steps.  On a
// non-decreasing, NaN-free grid every step keeps the bracket inside the
// bounds, so the result is the scan's; the cost grows with the log of the
// guess's distance, not of n.
inline int32_t BracketNear(double t, const double *x, int32_t n, int32_t g)
{
    if (g == 0)
        return FirstStopSorted<Stop::Below>(t, x, 0, n);
    if (t < x[g]) {
        // The bracket is at most g: x[g] already stops the scan.
        int32_t hi = g, step = 1;
        while (step <= hi && t < x[hi - step]) {
            hi -= step;
            step *= 2;
        }
        const int32_t lo = step <= hi ? hi - step + 1 : 0;
        return Bisect<Stop::Below>(t, x, lo, hi + 1);
    }
    // The bracket lies beyond g.  Steps are compared with the room left,
    // so that no index sum can overflow on the longest axis.
    int32_t lo = g, step = 1;
    while (step < n - lo && !(t < x[lo + step])) {
        lo += step;
        step *= 2;
    }
    const int32_t end = step < n - lo ? lo + step + 1 : n;
    return Bisect<Stop::Below>(t, x, lo + 1, end);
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
    const int32_t j = FirstStop<Stop::NotAbove>(t, x, 1, n);
    return j < n ? j - 1 : -1;
}

// Where t lies on spline segment k of grid x: the segment parameter
// s = (t - x[k]) / h and 1 / h, with h = x[k+1] - x[k].  They depend on
// the grid and t alone, so every spline over the same points at the same
// t may share them.
struct SplinePoint {
    double s;
    double inv_h;
};

inline SplinePoint SplinePointAt(const double *x, double t, int32_t k)
{
    const double h = x[k + 1] - x[k];
    return {(t - x[k]) / h, 1 / h};
}

// The cubic Bezier segment k of the coefficient array c at the point p:
// value, and slope through *slope.  The order of operations is part of
// the result.
inline double EvalSplineAt(double *slope, const double *c, int32_t k, SplinePoint p)
{
    const double s = p.s;
    const double p0 = c[3 * k], p1 = c[3 * k + 1], p2 = c[3 * k + 2],
                 p3 = c[3 * k + 3];
    // Power-basis coefficients of the segment in s.
    const double g = 3 * (p1 - p0);
    const double m = 3 * (p2 - p1) - g;
    const double l = p3 - p0 - 3 * (p2 - p1);
    *slope = (g + s * (2 * m + 3 * l * s)) * p.inv_h;
    return p0 + s * (g + s * (m + s * l));
}

// The cubic Bezier segment k of the coefficient array c at t.
inline double EvalSplineSegment(double *slope, const double *x,
                                const double *c, double t, int32_t k)
{
    return EvalSplineAt(slope, c, k, SplinePointAt(x, t, k));
}

// The spline of coefficient array c over grid x (n points) at t: value,
// slope through *slope.  No segment (NaN input): value 0, slope 0.  Tree
// evaluation asks only for x[0] <= t < x[n-1], and finds the segment once
// per node with SplineSegment for all its dependents.
double EvalSpline(double *slope, const double *x, const double *c, double t,
                  int32_t n);

#endif
