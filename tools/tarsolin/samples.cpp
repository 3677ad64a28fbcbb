#include "samples.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>

#include "convert/atomic_file.h"
#include "errors.h"
#include "numbers.h"
#include "progress.h"
#include "warnings.h"

namespace tool {
namespace {

std::string ExactText(double value) { return FormatNumber(value); }

std::string Row(const SampleTable &samples, size_t row, Digits digits)
{
    std::string line;
    for (size_t c = 0; c < samples.columns.size(); ++c) {
        const double v = samples.columns[c][row];
        line += (c ? ";" : "") +
                (digits == Digits::Six ? SixDigitText(v) : ExactText(v));
    }
    return line + "\n";
}

} // namespace

std::string SixDigitText(double value)
{
    // to_chars in general form with precision 6 is "%g" without the
    // process locale.
    char text[64];
    auto written = std::to_chars(text, text + sizeof text, value,
                                 std::chars_format::general, 6);
    return std::string(text, written.ptr);
}

double SixDigits(double value)
{
    double back = value;
    ParseNumber(SixDigitText(value), &back);
    return back;
}

void WriteSamplesMdx(const std::string &path, const SampleTable &samples,
                     Digits digits)
{
    AtomicFile file;
    if (!file.Open(path.c_str()))
        DataError("cannot write " + path + ": " + std::strerror(errno));
    FILE *out = file.Stream();
    const size_t channels = samples.columns.size();
    std::fprintf(out, "TYP:=A\nDIM:=%zu\nLEN:=%zu\n", channels,
                 samples.Samples());
    for (size_t c = 1; c <= channels; ++c)
        std::fprintf(out, "N%zu:=CH%zu\n", c, c);
    std::fputs("SEP:=;\nEND:=\n", out);
    Progress progress("writing " + path, samples.Samples());
    for (size_t r = 0; r < samples.Samples(); ++r) {
        progress.Update(r);
        std::fputs(Row(samples, r, digits).c_str(), out);
    }
    if (!file.Commit())
        DataError("cannot write " + path + ": " + std::strerror(errno));
}

size_t DistinctSamplePoints(const SampleTable &samples)
{
    std::set<std::vector<double>> points;
    std::vector<double> point(samples.inputs);
    for (size_t r = 0; r < samples.Samples(); ++r) {
        for (size_t c = 0; c < samples.inputs; ++c) {
            const double v = samples.columns[c][r];
            if (v != v)
                return 0; // a NaN orders with nothing; no count
            point[c] = v == 0 ? 0.0 : v;
        }
        points.insert(point);
    }
    return points.size();
}

void WarnValuesChanged(const std::string &file, size_t changed, double example)
{
    if (changed == 0)
        return;
    Warn(file + ": " + std::to_string(changed) +
         (changed == 1 ? " number does" : " numbers do") +
         " not read back the same from the six significant digits an MDX file "
         "keeps (the first: " + FormatNumber(example) + " is written as " +
         SixDigitText(example) + ")");
}

std::string DescribeAssembly(const SampleTable &samples, size_t grid_points)
{
    const size_t points = DistinctSamplePoints(samples);
    if (points == 0 || points > grid_points)
        return std::string();
    return "assembled from " + std::to_string(samples.Samples()) +
           " samples at " + std::to_string(points) + " distinct points; " +
           std::to_string(grid_points - points) + " of the " +
           std::to_string(grid_points) +
           " grid points had no sample and were filled in";
}

bool WarnPointsCollapse(const std::string &file, int input,
                        const std::vector<double> &sorted_points)
{
    for (size_t k = 1; k < sorted_points.size(); ++k) {
        const double a = sorted_points[k - 1], b = sorted_points[k];
        if (SixDigits(a) == SixDigits(b)) {
            Warn(file + ": different points of input " +
                 std::to_string(input + 1) +
                 " collapse into one in the six significant digits an MDX "
                 "file keeps (" + FormatNumber(a) + " and " + FormatNumber(b) +
                 " are both written as " + SixDigitText(a) + ")");
            return true;
        }
    }
    return false;
}

} // namespace tool
