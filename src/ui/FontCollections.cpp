/*
 * Picks a usable font family from a list of preferences. When the first choice is unknown,
 * firstKnownFamily collects font collections with find, has link place symbolic links to them in a
 * per-user cache folder, lets JUCE scan that folder, and then looks the families up again. The
 * scan flag is a plain static without a lock, so calls belong on one thread.
 */
#include "ui/FontCollections.h"

namespace
{
/** The file kinds that hold font collections. */
constexpr const char* collectionPatterns = "*.ttc;*.otc";

/** The font folders of the system and of the user (fontconfig's usual places). */
juce::StringArray systemFontFolders()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    // An unset or relative value falls back to the folder under the home directory.
    if (!juce::File::isAbsolutePath (dataHome))
        dataHome = home.getChildFile (".local/share").getFullPathName();

    return {"/usr/share/fonts", "/usr/local/share/fonts",
            juce::File (dataHome).getChildFile ("fonts").getFullPathName(),
            home.getChildFile (".fonts").getFullPathName()};
}

/** The per-user folder of the links: a cache, made again whenever it is missing. */
juce::File linkFolder()
{
    auto cacheHome = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});

    if (!juce::File::isAbsolutePath (cacheHome))
        cacheHome =
            juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache").getFullPathName();

    return juce::File (cacheHome).getChildFile ("orv4").getChildFile ("font-links");
}

bool isKnown (const juce::String& family)
{
    return juce::Font::findAllTypefaceNames().contains (family);
}
} // namespace

juce::Array<juce::File> FontCollections::find (const juce::StringArray& folders)
{
    juce::Array<juce::File> found;

    for (const auto& path : folders)
        if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
            for (const auto& entry :
                 juce::RangedDirectoryIterator (juce::File (path), true, collectionPatterns, juce::File::findFiles))
                found.add (entry.getFile());

    // The order decides which of two same-named collections link keeps.
    std::sort (found.begin(), found.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return found;
}

juce::Array<juce::File> FontCollections::link (const juce::Array<juce::File>& collections, const juce::File& folder)
{
    juce::Array<juce::File> links;

    if (!folder.createDirectory())
        return links;

    for (const auto& collection : collections)
    {
        const auto target = collection.getFullPathName();
        // The extension is dropped, so "a/X.ttc" and "b/X.otc" both claim "X.otf".
        const auto name = folder.getChildFile (collection.getFileNameWithoutExtension() + ".otf");

        if (name.isSymbolicLink() && name.getLinkedTarget().getFullPathName() == target)
        {
            links.add (name);
            continue;
        }

        if (links.contains (name))
            continue; // two collections of one name: the first one found

        // Frees the name from a link that points elsewhere, even to a file since removed.
        name.deleteFile();

        if (collection.createSymbolicLink (name, true))
            links.add (name);
    }

    return links;
}

juce::String FontCollections::firstKnownFamily (const juce::StringArray& families)
{
    static bool scanned = false; // JUCE adds a folder's faces again on every scan of it

    // Only the first family counts: with {"A", "B"} and just B known, the scan still runs, so that
    // A can win. A known first family leaves the flag unset for later calls.
    if (!scanned && !families.isEmpty() && !isKnown (families[0]))
    {
        // Set before the work, so a failed linking is not retried.
        scanned = true;
        const auto folder = linkFolder();

        if (!link (find (systemFontFolders()), folder).isEmpty())
            juce::Typeface::scanFolderForFonts (folder);
    }

    for (const auto& family : families)
        if (isKnown (family))
            return family;

    return {};
}
