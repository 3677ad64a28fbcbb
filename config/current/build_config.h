/*
 * Current build.  Every difference between the two builds is one of the
 * constants below or one of the whole files that CMakeLists.txt swaps in
 * (the files under config/current and config/legacy):
 *
 *   - kHasLookup: the "lookup" keyword, parameter code 116, the Lookup
 *     branch of tree evaluation and the lookup variant of Constant.
 *   - Third(): one third of a sum, by division (current) or by
 *     multiplication with the double nearest 1/3 (legacy); the results
 *     can differ in the last bit.
 *   - kHasColumnMode: grid assembly from scattered samples in
 *     ConvertMDX2VrexTab; convert/grid_assembly.cpp is compiled into the
 *     current build only (convert/sources.cmake).
 *   - config_exports.cpp: Tarsolin_GetInterPolType exists only here, and
 *     ConvertMDX2VrexTab takes three arguments here and two in legacy.
 *   - mdx_source.cpp: the data-file reader class and its call sequence.
 *   - exports/<build>.list: the exported names.
 */
#ifndef TARSOLIN_BUILD_CONFIG_H
#define TARSOLIN_BUILD_CONFIG_H

namespace build {

constexpr const char *kName = "current";
constexpr bool kHasLookup = true;
constexpr bool kHasColumnMode = true;

inline double Third(double sum) { return sum / 3.0; }

} // namespace build

#endif
