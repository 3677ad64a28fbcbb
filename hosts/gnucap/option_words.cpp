/*
 * option_words.cpp - checking interp= and extrap= words.
 *
 * SPDX-License-Identifier: GPL-3.0-or-later
 */
#include "option_words.h"

#include <cctype>
#include <stdexcept>

namespace pwltab {
namespace {

// Turns option text into lower-case keywords, throwing std::runtime_error with the text as the
// user typed it when a word or count does not fit. InterpKeyword has to run first, because
// ExtrapKeywords takes its result to pick the default kind. A colon list is split, checked word by
// word, and only then matched against the number of inputs.
const char *const kInterpWords[] = {"nospline", "lastspline", "deepspline",
                                    "lookup"};
const char *const kExtrapWords[] = {"linear", "periodic", "halfperiod",
                                    "constant", "even", "odd"};

std::string Lower(const std::string &word)
{
    std::string lower;
    // The unsigned char matters: std::tolower is undefined for negative values other than EOF,
    // which a plain char can hold.
    for (unsigned char c : word)
        lower += static_cast<char>(std::tolower(c));
    return lower;
}

// N is deduced from the array, so a word added to a list is matched and shown in errors without a
// count to update.
template <size_t N>
bool IsOneOf(const std::string &word, const char *const (&words)[N])
{
    for (const char *w : words)
        if (word == w)
            return true;
    return false;
}

template <size_t N> std::string Listed(const char *const (&words)[N])
{
    std::string list;
    for (const char *w : words)
        list += (list.empty() ? "" : ", ") + std::string(w);
    return list;
}

std::vector<std::string> SplitAtColons(const std::string &text)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        size_t colon = text.find(':', from);
        // At the last part colon is npos, so the length is huge and substr cuts it to the end of
        // the text. Empty parts are kept: "even::odd" gives "even", "" and "odd", and
        // ExtrapKeywords then rejects the empty one.
        parts.push_back(text.substr(from, colon - from));
        if (colon == std::string::npos)
            return parts;
        from = colon + 1;
    }
}

} // namespace

std::string InterpKeyword(const std::string &word, bool library_has_lookup)
{
    std::string lower = Lower(word);
    if (lower.empty())
        return "nospline";
    if (!IsOneOf(lower, kInterpWords))
        throw std::runtime_error("interp=" + word + " is not one of " +
                                 Listed(kInterpWords));
    if (lower == "lookup" && !library_has_lookup)
        throw std::runtime_error(
            "interp=lookup needs the current build of the library");
    return lower;
}

std::vector<std::string> ExtrapKeywords(const std::string &text, int num_inds,
                                        const std::string &interp_keyword)
{
    // The comparison is exact, so interp_keyword must already be in lower case, as InterpKeyword
    // returns it.
    if (text.empty())
        return std::vector<std::string>(
            static_cast<size_t>(num_inds),
            interp_keyword == "lookup" ? "constant" : "linear");
    std::vector<std::string> kinds = SplitAtColons(Lower(text));
    for (const std::string &kind : kinds)
        if (!IsOneOf(kind, kExtrapWords))
            throw std::runtime_error("extrap=" + text + ": \"" + kind +
                                     "\" is not one of " + Listed(kExtrapWords));
    // One kind is spread over the inputs before the count is compared: with 3 inputs "odd" gives
    // three, while "even:odd" throws.
    if (kinds.size() == 1)
        return std::vector<std::string>(static_cast<size_t>(num_inds), kinds[0]);
    if (kinds.size() != static_cast<size_t>(num_inds))
        throw std::runtime_error("extrap=" + text + " gives " +
                                 std::to_string(kinds.size()) +
                                 " kinds for a table of " +
                                 std::to_string(num_inds) + " input(s)");
    return kinds;
}

} // namespace pwltab
