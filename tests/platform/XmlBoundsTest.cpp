#include "platform/XmlBounds.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
juce::Result check (const std::string& text, int maxDepth)
{
    return XmlBounds::check (text.data(), text.size(), maxDepth);
}
} // namespace

// The depth is that of the elements only: what merely looks like a tag inside a comment, a CDATA
// section, a processing instruction or a quoted value is stepped over, and a tag that closes
// itself opens no level.
TEST (XmlBoundsTest, CountsTheDepthOfTheElementsOnly)
{
    struct Case
    {
        const char* name;
        std::string text;
        int depth; // the smallest limit the text passes
    };

    const Case cases[] = {
        {"empty", "", 0},
        {"text only", "no markup at all", 0},
        {"one element", "<a/>", 1},
        {"settings", "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"a\" val=\"1\"/>\n</PROPERTIES>\n", 2},
        {"siblings", "<a><b></b><b/><b></b></a>", 2},
        {"three", "<a><b><c/></b></a>", 3},
        {"comment", "<a><!-- <b><c><d> --></a>", 1},
        {"CDATA", "<a><![CDATA[<b><c><d>]]></a>", 1},
        {"instruction", "<a><?pi <b><c> ?></a>", 1},
        {"quoted", "<a x=\"<b><c>\" y='/>' z=\"a/\"><b/></a>", 2},
        {"slash in a value", "<a x=\"/\"><b/></a>", 2},
        {"unclosed", "<a><b><c", 3},
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (check (c.text, c.depth).wasOk()) << c.name;

        if (c.depth > 0)
        {
            const auto refused = check (c.text, c.depth - 1);
            EXPECT_TRUE (refused.failed()) << c.name;
            EXPECT_EQ (refused.getErrorMessage(), "its elements are nested deeper than " + juce::String (c.depth - 1))
                << c.name;
        }
    }
}

// JUCE's reader expands the entities a document type declaration defines, each through the others:
// no such declaration is let through, whatever its depth.
TEST (XmlBoundsTest, RefusesADocumentTypeDeclaration)
{
    for (const auto* text : {"<!DOCTYPE a [<!ENTITY x \"&x;&x;\">]><a>&x;</a>", "<a><!ENTITY x \"y\"></a>",
                             "<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"other.dtd\"><a/>"})
        EXPECT_EQ (check (text, 100).getErrorMessage(), "it holds a document type declaration") << text;
}

// A million levels are counted without recursion, at the cost of one pass.
TEST (XmlBoundsTest, ADeepDocumentIsRefusedWithoutRecursion)
{
    std::string text;

    for (int i = 0; i < 1000000; ++i)
        text += "<a>";

    EXPECT_TRUE (check (text, 64).failed());
    EXPECT_TRUE (check (text, 1000000).wasOk());
}
