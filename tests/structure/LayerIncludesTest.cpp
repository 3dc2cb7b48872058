#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
/** A folder of src/ and the folders its files may include from (its own always). */
struct Layer
{
    const char* folder;
    std::vector<std::string> mayInclude;
};

/** The includes of the file that name a folder the layer may not use. */
std::vector<std::string> includesFromAbove (const SourceFile& file, const Layer& layer)
{
    std::vector<std::string> found;

    for (const auto& include : file.includes)
    {
        const auto slash = include.find ('/');

        if (slash == std::string::npos)
            continue; // beside the file, or generated

        const auto folder = include.substr (0, slash);
        const auto& allowed = layer.mayInclude;

        if (folder != layer.folder && std::find (allowed.begin(), allowed.end(), folder) == allowed.end())
            found.push_back (file.path + " includes " + include);
    }

    return found;
}

/** The layer's includes from above; a layer without files is reported as such. */
std::vector<std::string> includesFromAbove (const Layer& layer)
{
    std::vector<std::string> found;
    size_t files = 0;

    for (const auto& file : SourceTree::read())
    {
        if (!SourceTree::isIn (file.path, layer.folder))
            continue;

        ++files;

        for (const auto& place : includesFromAbove (file, layer))
            found.push_back (place);
    }

    if (files == 0)
        found.push_back (std::string ("no file in src/") + layer.folder);

    return found;
}
} // namespace

// Dependencies run one way: the link layer knows only the platform below it.
TEST (LayerIncludes, TheNetworkIncludesNothingFromTheLayersAboveIt)
{
    for (const auto& place : includesFromAbove (Layer{"network", {"platform"}}))
        ADD_FAILURE() << place;
}

// The shared GUI parts serve every page and the shell: they know none of them.
TEST (LayerIncludes, TheSharedGuiPartsIncludeNoPageAndNoShell)
{
    for (const auto& place : includesFromAbove (Layer{"ui", {"platform", "resources"}}))
        ADD_FAILURE() << place;
}

TEST (LayerIncludes, TheCheckFindsAnIncludeFromAbove)
{
    const SourceFile file ("network/Example.h", R"(
        #include "network/KNetFrame.h"
        #include "platform/Clock.h"
        #include "firmware/FirmwareUpdaterGen2.h"
        #include <juce_core/juce_core.h>
    )");

    const auto found = includesFromAbove (file, Layer{"network", {"platform"}});

    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0], "network/Example.h includes firmware/FirmwareUpdaterGen2.h");
}
