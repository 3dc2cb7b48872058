#include "platform/TemporaryNames.h"
#include "platform/FileReplacement.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
/** Counted names for one test: the rest of the process gets random ones again. */
class TemporaryNamesTest : public ::testing::Test
{
protected:
    ~TemporaryNamesTest() override { TemporaryNames::chooseAtRandom(); }

    /** The hidden temporary file a replacement of the target writes, seen from its writer. */
    juce::String temporaryOfAReplacement() const
    {
        const auto target = temp.child ("setup.tyr");
        juce::String seen;
        EXPECT_TRUE (FileReplacement::write (target,
                                             [&] (juce::OutputStream& out)
                                             {
                                                 for (const auto& file : temp.get().findChildFiles (
                                                          juce::File::findFiles, false, ".setup.tyr.tmp-*"))
                                                     seen = file.getFileName();
                                                 return out.writeText ("the setup", false, false, nullptr);
                                             }));
        EXPECT_EQ (target.loadFileAsString(), "the setup");
        return seen;
    }

    TempFolder temp;
};

TEST_F (TemporaryNamesTest, CountedNamesFollowOneAnotherFromTheStart)
{
    TemporaryNames::countFrom (0x1f);
    EXPECT_EQ (TemporaryNames::next(), "1f");
    EXPECT_EQ (TemporaryNames::next(), "20");
    TemporaryNames::countFrom (0);
    EXPECT_EQ (TemporaryNames::next(), "0");
}

// A fuzz target counts the names so that two runs write the same paths (and reach the same
// coverage): the replacement's temporary file takes its name from here, on every run the same.
TEST_F (TemporaryNamesTest, AReplacementNamesItsTemporaryFileFromTheCount)
{
    for (int run = 0; run < 2; ++run)
    {
        TemporaryNames::countFrom (0xabc);
        EXPECT_EQ (temporaryOfAReplacement(), ".setup.tyr.tmp-abc");
    }
}

TEST_F (TemporaryNamesTest, RandomNamesAreHexDigitsAndDiffer)
{
    const auto first = TemporaryNames::next(), second = TemporaryNames::next();
    EXPECT_NE (first, second);

    for (const auto& name : {first, second})
    {
        EXPECT_TRUE (name.isNotEmpty() && name.length() <= 8 && name.containsOnly ("0123456789abcdef")) << name;
    }
}
} // namespace
