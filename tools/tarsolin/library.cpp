#include "library.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <vector>

#include "errors.h"

#ifndef TARSOLIN_LIB_NAME
#define TARSOLIN_LIB_NAME "libtarsolin.so"
#endif
// The library's place relative to the program's directory in the build
// tree, set by the build; "." when unknown.
#ifndef TARSOLIN_LIB_FROM_TOOL
#define TARSOLIN_LIB_FROM_TOOL "."
#endif

namespace tool {
namespace {

// Mangled names of the conversion exports (C++ linkage in the library).
constexpr const char kTextToMdx[] = "_Z18ConvertVrexTab2MDXPKcS0_";
constexpr const char kPrepStrtok[] = "_Z15pwl_prep_strtokPcc";
constexpr const char kMdxToText[] = "_Z18ConvertMDX2VrexTabPKcS0_i";
constexpr const char kLegacyMdxToText[] = "_Z18ConvertMDX2VrexTabPKcS0_";

std::string ExecutableDirectory()
{
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t length = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (length <= 0)
        return ".";
    std::string path(buffer.data(), static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

template <typename Fn>
Fn Resolve(void *handle, const char *name)
{
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

template <typename Fn>
void Require(void *handle, const std::string &path, const char *name, Fn *fn)
{
    *fn = Resolve<Fn>(handle, name);
    if (!*fn)
        DataError(path + " is not a Tarsolin library: it has no export " +
                  name);
}

} // namespace

const char *Library::BuildName() const
{
    return build == Build::Current ? "current" : "legacy";
}

std::string DefaultLibraryPath(std::string *searched)
{
    const std::string dir = ExecutableDirectory();
    const std::vector<std::string> candidates = {
        dir + "/" TARSOLIN_LIB_NAME,
        dir + "/../lib/" TARSOLIN_LIB_NAME,
        dir + "/" TARSOLIN_LIB_FROM_TOOL "/" TARSOLIN_LIB_NAME,
    };
    for (const std::string &candidate : candidates) {
        if (searched)
            *searched += (searched->empty() ? "" : ", ") + candidate;
        if (Exists(candidate))
            return candidate;
    }
    return std::string();
}

Library OpenLibrary(const std::string &requested)
{
    Library library;
    std::string searched;
    library.path = requested.empty() ? DefaultLibraryPath(&searched) : requested;
    if (library.path.empty())
        DataError("cannot find " TARSOLIN_LIB_NAME " beside the program "
                  "(looked for " + searched + "); name one with --lib PATH");
    // A name without a slash would make dlopen search the system's library
    // path; --lib names a file, so it is taken relative to here.
    if (library.path.find('/') == std::string::npos)
        library.path = "./" + library.path;

    void *handle = dlopen(library.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        DataError("cannot load the library " + library.path + ": " +
                  (reason ? reason : "unknown reason"));
    }
    const std::string &path = library.path;
    Require(handle, path, "Tarsolin_CreateModel", &library.create_model);
    Require(handle, path, "Tarsolin_Evaluate", &library.evaluate);
    Require(handle, path, "Tarsolin_FreeModel", &library.free_model);
    Require(handle, path, kTextToMdx, &library.text_to_mdx);
    Require(handle, path, kPrepStrtok, &library.prep_strtok);
    library.mdx_to_text = Resolve<Library::MdxToTextFn>(handle, kMdxToText);
    if (library.mdx_to_text) {
        library.build = Build::Current;
    } else {
        library.build = Build::Legacy;
        Require(handle, path, kLegacyMdxToText, &library.legacy_mdx_to_text);
    }
    return library;
}

} // namespace tool
