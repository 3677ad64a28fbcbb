/*
 * option_words.h - the interp= and extrap= words of a pwltab device.
 *
 * The library ignores a keyword it does not know, so a misspelt word would
 * silently leave the default in force; the device checks every word here
 * before it sends any.
 *
 *   interp=nospline|lastspline|deepspline|lookup     (default nospline)
 *   extrap=K or K1:K2:...:KN, one kind for every input or one per input,
 *          K one of linear periodic halfperiod constant even odd
 *          (default linear; constant under lookup)
 *
 * gnucap ends a parameter value at a comma, hence the colons.  Words match
 * without regard to letter case and are sent to the library in lower case.
 *
 * SPDX-License-Identifier: GPL-3.0-or-later
 */
#ifndef PWLTAB_OPTION_WORDS_H
#define PWLTAB_OPTION_WORDS_H

#include <string>
#include <vector>

namespace pwltab {

// The interpolation keyword for word ("" gives the default).  Throws
// std::runtime_error for an unknown word, and for "lookup" when the
// library does not have it.
std::string InterpKeyword(const std::string &word, bool library_has_lookup);

// One extrapolation keyword per input.  Throws std::runtime_error for an
// unknown kind or a count that is neither 1 nor num_inds.
std::vector<std::string> ExtrapKeywords(const std::string &text, int num_inds,
                                        const std::string &interp_keyword);

} // namespace pwltab

#endif
