#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
/** The last part of a qualified name ("juce::FileInputStream" gives "FileInputStream"). */
std::string lastPart (const std::string& name)
{
    const auto colons = name.rfind ("::");
    return colons == std::string::npos ? name : name.substr (colons + 2);
}

bool isNext (const SourceFile& file, size_t token, const char* text)
{
    return token + 1 < file.tokens.size() && file.isPunctuation (token + 1, text);
}

/** The number of arguments of the bracket list opening at the token (0 for "()"). */
size_t argumentsAt (const SourceFile& file, size_t open)
{
    const auto close = file.matching (open);

    if (close == open + 1)
        return 0;

    size_t count = 1;

    for (size_t i = open + 1; i < close; ++i)
    {
        if (file.isPunctuation (i, "(") || file.isPunctuation (i, "{") || file.isPunctuation (i, "["))
            i = file.matching (i);
        else if (file.isPunctuation (i, ","))
            ++count;
    }

    return count;
}

/** Whether the bracket list opening at the token names one of the system's open flags (O_...). */
bool hasOpenFlags (const SourceFile& file, size_t open)
{
    const auto close = file.matching (open);

    for (size_t i = open + 1; i < close; ++i)
        if (file.tokens[i].kind == SourceFile::Token::Kind::identifier && file.tokens[i].text.rfind ("O_", 0) == 0)
            return true;

    return false;
}

/** How a file can be read around the bounded reader: a reading type named, a reading function
    called, the system's open, an image or an archive taken from a file. Empty when the token is
    none of these. */
std::string readingPathAt (const SourceFile& file, size_t i)
{
    static const std::set<std::string> readingTypes{"FileInputStream", "FileInputSource", "MemoryMappedFile",
                                                    "ifstream",        "fstream",         "basic_ifstream"};
    static const std::set<std::string> readingCalls{
        "loadFileAsString",    "loadFileAsData", "readLines", "createInputStream", "getFromFile",
        "createFromImageFile", "fopen",          "freopen",   "createReaderFor",   "curl_mime_filedata"};
    static const std::set<std::string> systemOpens{"open", "open64", "openat"};

    const auto& token = file.tokens[i];

    if (token.kind != SourceFile::Token::Kind::identifier)
        return {};

    const auto name = lastPart (token.text);
    const bool called = isNext (file, i, "(");
    const bool member = i > 0 && (file.isPunctuation (i - 1, ".") || file.tokens[i - 1].text == "->");

    if (readingTypes.count (name) > 0)
        return name;

    if (called && readingCalls.count (name) > 0)
        return name;

    // The system's open ("::open (path, O_RDONLY)"): told from the program's own functions of that
    // name by its flags.
    if (called && !member && systemOpens.count (token.text) > 0 && hasOpenFlags (file, i + 1))
        return token.text;

    // An image decoded from a file (loadFrom (file)); from bytes (loadFrom (data, size)) it is read.
    if (called && token.text.find ("ImageFileFormat::loadFrom") != std::string::npos && argumentsAt (file, i + 1) == 1)
        return "ImageFileFormat::loadFrom";

    // An archive opened from a file: juce::ZipFile (file) or juce::ZipFile zip (file). The two
    // arguments of a stream handed over are a read through the bounded reader.
    if (name == "ZipFile")
    {
        const auto open =
            called ? i + 1 : (i + 2 < file.tokens.size() && isNext (file, i + 1, "(") ? i + 2 : file.tokens.size());

        if (open < file.tokens.size() && argumentsAt (file, open) == 1)
            return "ZipFile";
    }

    // A settings file JUCE reads itself on construction.
    if (name == "PropertiesFile" && i >= 2 && file.isPunctuation (i - 1, "<") &&
        lastPart (file.tokens[i - 2].text) == "make_unique")
        return "PropertiesFile";

    return {};
}

/** Every reading path of the file, as "path:line name". */
std::vector<std::string> readingPaths (const SourceFile& file)
{
    std::vector<std::string> found;

    for (size_t i = 0; i < file.tokens.size(); ++i)
        if (const auto name = readingPathAt (file, i); !name.empty())
            found.push_back (file.path + ":" + std::to_string (file.tokens[i].line) + " " + name);

    return found;
}

/** The reading paths allowed beside the bounded reader, by file and name, with the reason. */
const std::map<std::pair<std::string, std::string>, const char*>& allowed()
{
    static const std::map<std::pair<std::string, std::string>, const char*> paths{
        {{"platform/BoundedFileRead.cpp", "open"}, "the bounded reader itself"},
        {{"platform/FileReplacement.cpp", "open"},
         "the replacing writer and the file copier: what they replace or copy is opened without waiting and "
         "checked regular (a copy streams it, nothing is held whole), and the folder they sync"},
        {{"platform/FileKind.cpp", "open"}, "a folder opened to be listed (O_DIRECTORY): no file is read"},
        {{"platform/FileKind.cpp", "openat"}, "a folder below opened to be listed (O_DIRECTORY): no file is read"},
        {{"app/SingleInstance.cpp", "open"}, "the program's own lock file, locked and never read"},
        {{"control/knob/LinuxInputEventSource.cpp", "open"}, "the kernel's input device nodes, opened without waiting"},
        {{"control/knob/LinuxInputEventSource.cpp", "loadFileAsString"},
         "the kernel's short attribute files under /sys/class/input"},
        {{"app/AppFiles.cpp", "PropertiesFile"},
         "the settings files, each read and checked through the bounded reader just before"},
        {{"devices/results/OptimiserResult.cpp", "FileInputStream"},
         "asks whether a stream handed in failed to open: opens nothing"},
        {{"setup/SetupArchiveReader.cpp", "ZipFile"}, "the archive read from a stream the bounded reader opened"},
    };

    return paths;
}

bool isAllowed (const std::string& place)
{
    const auto path = place.substr (0, place.find (':'));
    const auto name = place.substr (place.rfind (' ') + 1);
    return allowed().count ({path, name}) > 0;
}
} // namespace

// Every file the program reads from the user's folders, the setup's data folder or a file the user
// chose goes through BoundedFileRead: only a regular file, never waiting on a FIFO or a device, of
// a size limited for its kind. Any other way to read a file is one of the few allowed here.
TEST (FileReadingPaths, EveryFileIsReadThroughTheBoundedReader)
{
    size_t files = 0;
    std::set<std::pair<std::string, std::string>> used;

    for (const auto& file : SourceTree::read())
    {
        ++files;

        for (const auto& place : readingPaths (file))
        {
            if (isAllowed (place))
                used.insert ({file.path, place.substr (place.rfind (' ') + 1)});
            else
                ADD_FAILURE() << place << " reads a file around BoundedFileRead";
        }
    }

    EXPECT_GT (files, 200u) << "the sources were not found under " << SourceTree::folder().getFullPathName();

    for (const auto& [place, reason] : allowed())
        EXPECT_EQ (used.count (place), 1u) << place.first << " " << place.second << " is allowed but no longer used ("
                                           << reason << "): take it off the list";
}

TEST (FileReadingPaths, TheCheckFindsEveryWayToReadAFile)
{
    const SourceFile file ("setup/Reader.cpp", R"(
        void Reader::readAll (const juce::File& file, const juce::File& folder, juce::InputStream& in)
        {
            juce::FileInputStream stream (file);
            const auto text = file.loadFileAsString();
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            juce::StringArray lines;
            file.readLines (lines);
            auto other = file.createInputStream();
            const auto image = juce::ImageFileFormat::loadFrom (file);
            const auto decoded = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
            const auto cached = juce::ImageCache::getFromFile (file);
            const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
            std::ifstream plain (file.getFullPathName().toStdString());
            FILE* f = fopen ("x", "r");
            juce::ZipFile zip (file);
            juce::ZipFile fromStream (BoundedFileRead::openFile (file, 10, outcome).release(), true);
            const auto entries = juce::ZipFile (folder).getNumEntries();
            auto settings = std::make_unique<juce::PropertiesFile> (file, options);
            DesktopOpener::open ("x", failed);
            picker.open();
            std::lock_guard<std::mutex> open (openLock);
            const int child = ::openat (::dirfd (stream), name, O_RDONLY | O_DIRECTORY);
        }
    )");

    const std::vector<std::string> expected{
        "setup/Reader.cpp:4 FileInputStream",    "setup/Reader.cpp:5 loadFileAsString",
        "setup/Reader.cpp:7 loadFileAsData",     "setup/Reader.cpp:9 readLines",
        "setup/Reader.cpp:10 createInputStream", "setup/Reader.cpp:11 ImageFileFormat::loadFrom",
        "setup/Reader.cpp:13 getFromFile",       "setup/Reader.cpp:14 open",
        "setup/Reader.cpp:15 ifstream",          "setup/Reader.cpp:16 fopen",
        "setup/Reader.cpp:17 ZipFile",           "setup/Reader.cpp:19 ZipFile",
        "setup/Reader.cpp:20 PropertiesFile",    "setup/Reader.cpp:24 openat"};
    EXPECT_EQ (readingPaths (file), expected);
}
