#include "devices/ModelFactory.h"
#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace
{
/** The model family: the model classes and their class table, the one place that names them. */
bool isModelFamily (const std::string& path)
{
    return SourceTree::isIn (path, "devices");
}

/** The model classes, their bases included, as a type is written. */
std::set<std::string> modelClassNames()
{
    std::set<std::string> names{"Gen1MonitorModel", "Gen2Model", "DigitalInterfaceModel", "InertModel"};

    for (const auto& name : ModelFactory::getClassNames())
        names.insert (name.toStdString());

    return names;
}

std::string lowered (std::string text)
{
    for (auto& c : text)
        c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));

    return text;
}

/** The places of the file that decide by a model class's name: a text naming a class (any case),
    or the class written as a type (a cast, a typeid, a declaration). */
std::vector<std::string> classNameRules (const SourceFile& file, const std::set<std::string>& classes)
{
    std::set<std::string> loweredClasses;

    for (const auto& name : classes)
        loweredClasses.insert (lowered (name));

    std::vector<std::string> found;

    for (const auto& token : file.tokens)
    {
        using Kind = SourceFile::Token::Kind;
        const bool namedInText = token.kind == Kind::text && loweredClasses.count (lowered (token.text)) > 0;
        const bool writtenAsType = token.kind == Kind::identifier && classes.count (token.text) > 0;

        if (namedInText || writtenAsType)
            found.push_back (file.path + ":" + std::to_string (token.line) + " " + token.text);
    }

    return found;
}
} // namespace

TEST (ModelRules, NoFileOutsideTheModelFamilyDecidesByAClassName)
{
    const auto classes = modelClassNames();
    std::vector<std::string> found;
    size_t scanned = 0;

    for (const auto& file : SourceTree::read())
    {
        if (isModelFamily (file.path))
            continue;

        ++scanned;

        for (const auto& place : classNameRules (file, classes))
            found.push_back (place);
    }

    EXPECT_GT (scanned, 100u) << "the sources were not found under " << SourceTree::folder().getFullPathName();

    for (const auto& place : found)
        ADD_FAILURE() << place << ": a rule by class name; ask the class's ModelTraits instead";
}

TEST (ModelRules, TheScanFindsEachWayOfNamingAClass)
{
    const SourceFile file ("calibration/Example.cpp", R"(
        // "TwowayGen2" in a comment is no rule
        bool a (const juce::String& c) { return c == "SubwooferGen2"; }
        bool b (const juce::String& c) { return c.equalsIgnoreCase ("wooferextensiongen2"); }
        bool c (const DeviceModel* m) { return dynamic_cast<const TKMonitorGen1*> (m) != nullptr; }
        bool d (const juce::String& c) { return c == "Subwoofer"; }
    )");

    const auto found = classNameRules (file, modelClassNames());

    ASSERT_EQ (found.size(), 3u);
    EXPECT_EQ (found[0], "calibration/Example.cpp:3 SubwooferGen2");
    EXPECT_EQ (found[1], "calibration/Example.cpp:4 wooferextensiongen2");
    EXPECT_EQ (found[2], "calibration/Example.cpp:5 TKMonitorGen1");
}
