// host_conversions.h - the conversion exports of a loaded library as a host
// resolves them: by their C++ names, with the argument list of the build.
#ifndef TARSOLIN_TESTS_HOST_CONVERSIONS_H
#define TARSOLIN_TESTS_HOST_CONVERSIONS_H

#include "host_library.h"

namespace host {

class Conversions {
public:
    explicit Conversions(const Library &lib)
        : current_(lib.build().current),
          to_mdx_(lib.Get<ToMdxFn>("_Z18ConvertVrexTab2MDXPKcS0_")),
          to_text_(lib.Get<ToTextFn>("_Z18ConvertMDX2VrexTabPKcS0_i")),
          to_text_legacy_(lib.Get<ToTextLegacyFn>("_Z18ConvertMDX2VrexTabPKcS0_"))
    {
    }

    // Both exports of the build were found.
    bool ok() const { return to_mdx_ && (current_ ? to_text_ != nullptr : to_text_legacy_ != nullptr); }

    int ToMdx(const char *text, const char *mdxPath) const { return to_mdx_(text, mdxPath); }

    // independentColumns is passed by the current build only; the legacy
    // build reads every file plainly.
    int ToText(const char *mdxPath, const char *tablePath, int independentColumns = -1) const
    {
        return current_ ? to_text_(mdxPath, tablePath, independentColumns)
                        : to_text_legacy_(mdxPath, tablePath);
    }

private:
    using ToMdxFn = int (*)(const char *, const char *);
    using ToTextFn = int (*)(const char *, const char *, int);
    using ToTextLegacyFn = int (*)(const char *, const char *);
    bool current_;
    ToMdxFn to_mdx_;
    ToTextFn to_text_;
    ToTextLegacyFn to_text_legacy_;
};

} // namespace host

#endif
