// A loaded model for evaluation tests: FlatTable encodings built from
// nested lists, the load, the kinds with their end conditions, the range
// flags, and bit-exact comparison of doubles.
#ifndef TARSOLIN_TESTS_EVAL_FIXTURE_H
#define TARSOLIN_TESTS_EVAL_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/flat_table.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "model/table_model.h"
#include "model/tree_shape.h"
#include "model/tree_eval.h"

namespace evaltest {

using Flat = std::vector<double>;

// A leaf encoding: grid, marker deps, values point-major (values[p*deps+d]).
inline Flat Leaf(const std::vector<double> &grid, const std::vector<double> &values,
                 int deps = 1)
{
    Flat f{double(grid.size())};
    f.insert(f.end(), grid.begin(), grid.end());
    f.push_back(deps);
    f.insert(f.end(), values.begin(), values.end());
    return f;
}

// An interior encoding: grid, marker 0, then one encoding per grid point.
inline Flat Node(const std::vector<double> &grid, const std::vector<Flat> &children)
{
    Flat f{double(grid.size())};
    f.insert(f.end(), grid.begin(), grid.end());
    f.push_back(0);
    for (const Flat &c : children)
        f.insert(f.end(), c.begin(), c.end());
    return f;
}

// The 2x2 table f(0,0)=0, f(0,1)=1, f(1,0)=2, f(1,1)=4, i.e. 2x + y + xy.
inline Flat TwoByTwo()
{
    return Node({0, 1}, {Leaf({0, 1}, {0, 1}), Leaf({0, 1}, {2, 4})});
}

struct Model {
    TableModel m{};
    std::vector<int32_t> flags;

    explicit Model(const Flat &flat)
    {
        EXPECT_TRUE(LoadFlatTable(&m, flat.data()));
        flags.assign(m.num_inds, 0);
    }
    ~Model() { ReleaseModelContents(&m); }
    Model(const Model &) = delete;
    Model &operator=(const Model &) = delete;

    // One kind per input, as the keyword road sets them; the last one
    // carries the periodic end conditions into the leaves.
    Model &Kinds(const std::vector<int32_t> &kinds)
    {
        for (int i = 0; i < m.num_inds; ++i)
            m.extrap_kind[i] = kinds[i];
        m.extrapIndex = m.num_inds;
        PropagateExtrap(&m.root, kinds.back());
        return *this;
    }
    Model &Type(int32_t type)
    {
        m.interPolType = type;
        return *this;
    }
    // Evaluates at in through TreeEval with this model's range flags.
    Model &At(const std::vector<double> &in)
    {
        for (int i = 0; i < m.num_inds; ++i)
            m.inputs[i] = in[i];
        EXPECT_EQ(0, TreeEval(&m.root, m.num_deps, m.outputs, m.inputs, m.derivs, 0,
                              m.extrap_kind, m.interPolType, flags.data()));
        return *this;
    }
    double out(int d = 0) const { return m.outputs[d]; }
    double deriv(int d, int i) const { return m.derivs[d][i]; }
};

// Bit-exact equality of doubles, NaN and infinities compared as classes.
inline ::testing::AssertionResult SameDouble(double expected, double actual)
{
    if (std::isnan(expected) && std::isnan(actual))
        return ::testing::AssertionSuccess();
    if (std::memcmp(&expected, &actual, sizeof expected) == 0)
        return ::testing::AssertionSuccess();
    char buf[160];
    snprintf(buf, sizeof buf, "expected %.17g (%a), got %.17g (%a)", expected,
             expected, actual, actual);
    return ::testing::AssertionFailure() << buf;
}

// |expected - actual| within ulps units in the last place of expected
// (at least of the smallest normal), NaN compared as a class.
inline ::testing::AssertionResult NearUlps(double expected, double actual, double ulps)
{
    if (std::isnan(expected) || std::isnan(actual) || std::isinf(expected) ||
        std::isinf(actual))
        return SameDouble(expected, actual);
    const double a = std::fabs(expected);
    const double ulp = std::nextafter(a > 1e-300 ? a : 1e-300, INFINITY) -
                       (a > 1e-300 ? a : 1e-300);
    if (std::fabs(expected - actual) <= ulps * ulp)
        return ::testing::AssertionSuccess();
    char buf[160];
    snprintf(buf, sizeof buf, "expected %.17g, got %.17g (%g ulp allowed)", expected,
             actual, ulps);
    return ::testing::AssertionFailure() << buf;
}

} // namespace evaltest

#endif
