#include "flat_check.h"

#include <cmath>
#include <cstdint>

#include "numbers.h"

namespace tool {
namespace {

// A host would not hand a library a table this deep; the limit keeps a
// crafted file from exhausting the stack in the library's recursive load.
constexpr int kMaxInputs = 32;

std::string Numbers(size_t count)
{
    return std::to_string(count) + (count == 1 ? " number" : " numbers");
}

std::string Item(size_t item) { return "item " + std::to_string(item + 1); }

std::string Ordinal(int input) { return "input " + std::to_string(input + 1); }

// Walks the encoding once, checking every count before it is trusted and
// every index against the length.  A fault ends the walk by throwing it.
class FlatChecker {
  public:
    explicit FlatChecker(const std::vector<double> &numbers) : numbers_(numbers) {}

    size_t Walk()
    {
        ReadNode(0);
        return index_;
    }

  private:
    [[noreturn]] void Fail(size_t item, const std::string &what) const
    {
        throw FlatFault{item, what};
    }

    // The next number, which must exist; `what` says what it should be.
    double Next(const std::string &what)
    {
        if (index_ >= numbers_.size())
            Fail(numbers_.empty() ? 0 : numbers_.size() - 1,
                 "the table ends early: " + Item(index_) + " (" + what +
                     ") is missing; the list holds " + Numbers(numbers_.size()));
        return numbers_[index_++];
    }

    // A count: a whole number in [low, high].
    long long Count(const std::string &what, long long low, long long high)
    {
        size_t item = index_;
        double value = Next(what);
        if (!(value >= static_cast<double>(low) &&
              value <= static_cast<double>(high)) ||
            value != std::floor(value))
            Fail(item, Item(item) + " should be " + what + " but is " +
                           FormatNumber(value));
        return static_cast<long long>(value);
    }

    size_t Remaining() const { return numbers_.size() - index_; }

    void ReadNode(int depth)
    {
        if (depth >= kMaxInputs)
            Fail(index_, "more than " + std::to_string(kMaxInputs) +
                             " inputs: the table nests too deep");
        const std::string input = Ordinal(depth);
        size_t count_item = index_;
        long long points = Count("the point count of " + input +
                                     " (a whole number, at least 1)",
                                 1, INT32_MAX);
        if (static_cast<size_t>(points) > Remaining())
            Fail(count_item, "the table ends early: " + Item(count_item) +
                                 " gives " + input + " " +
                                 std::to_string(points) +
                                 " grid points, but only " +
                                 Numbers(Remaining()) + " follow");
        index_ += static_cast<size_t>(points);

        size_t marker_item = index_;
        long long outputs =
            Count("0 (more inputs follow) or the number of outputs", 0,
                  INT32_MAX);
        if (outputs == 0) {
            for (long long p = 0; p < points; ++p)
                ReadNode(depth + 1);
            return;
        }
        CheckLeaf(depth, static_cast<int>(outputs), marker_item);
        unsigned long long values =
            static_cast<unsigned long long>(points) *
            static_cast<unsigned long long>(outputs);
        if (values > Remaining())
            Fail(marker_item,
                 "the table ends early: " + std::to_string(points) +
                     " points of " + std::to_string(outputs) +
                     " outputs need " + std::to_string(values) +
                     " values after " + Item(marker_item) + ", but only " +
                     Numbers(Remaining()) + " follow");
        index_ += static_cast<size_t>(values);
    }

    void CheckLeaf(int depth, int outputs, size_t item)
    {
        if (leaf_depth_ < 0) {
            leaf_depth_ = depth;
            leaf_deps_ = outputs;
            return;
        }
        if (depth != leaf_depth_)
            Fail(item, "the sub-tables end at different depths: the first "
                       "has " + std::to_string(leaf_depth_ + 1) +
                           " inputs, the one ending at " + Item(item) +
                           " has " + std::to_string(depth + 1));
        if (outputs != leaf_deps_)
            Fail(item, "the sub-tables disagree on the number of outputs: " +
                           std::to_string(leaf_deps_) + " before, " +
                           std::to_string(outputs) + " at " + Item(item));
    }

    const std::vector<double> &numbers_;
    size_t index_ = 0;
    int leaf_depth_ = -1;
    int leaf_deps_ = 0;
};

} // namespace

bool CheckFlatNumbers(const std::vector<double> &numbers, size_t *used,
                      FlatFault *fault)
{
    try {
        *used = FlatChecker(numbers).Walk();
        return true;
    } catch (const FlatFault &found) {
        *fault = found;
        return false;
    }
}

} // namespace tool
