// Golden files: every case in tests/data/<kind>/ is an input file <case>.in and the expected
// output <case>.expected; one parameterised test walks them all.
//   frames/    a built request as hex bytes (address, opcode, payload) -> the framed bytes sent
//   sections/  a model section of the setup file (first line "Class:...") -> the section the
//              model writes after reading it
// To add a case, drop its .in file beside the others and run the tests once with
// ORV_UPDATE_GOLDEN=1, which writes the missing .expected files; check them before committing.
#include "devices/DeviceModel.h"
#include "devices/ModelFactory.h"
#include "network/KNetTransaction.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
const juce::File dataFolder (ORV_TEST_DATA_DIR);

juce::String hexOf (const uint8_t* bytes, int count)
{
    juce::StringArray parts;

    for (int i = 0; i < count; ++i)
        parts.add (juce::String::toHexString (bytes[i]).paddedLeft ('0', 2).toUpperCase());

    return parts.joinIntoString (" ") + "\n";
}

juce::String frameOutput (const juce::String& input)
{
    auto tokens = juce::StringArray::fromTokens (input, " \t\r\n", "");
    tokens.removeEmptyStrings();
    KNetTransaction t;

    if (tokens.size() < 2)
        return "no request\n";

    t.startRequest (static_cast<uint8_t> (tokens[0].getHexValue32()), static_cast<uint8_t> (tokens[1].getHexValue32()));

    for (int i = 2; i < tokens.size(); ++i)
        t.putByte (static_cast<uint8_t> (tokens[i].getHexValue32()));

    t.finishRequest();
    return t.frameRequest() ? hexOf (t.frame.getData(), t.frame.length) : "not framed\n";
}

juce::String sectionOutput (const juce::String& input)
{
    const auto firstLine = input.upToFirstOccurrenceOf ("\n", false, false).trim();
    const auto className = firstLine.fromFirstOccurrenceOf (":", false, false).trim();
    auto model = ModelFactory::makeByClassName (className);
    const auto rest = input.fromFirstOccurrenceOf ("\n", false, false);
    juce::MemoryInputStream in (rest.toRawUTF8(), rest.getNumBytesAsUTF8(), false);
    const bool read = model->readSetupSection (in);

    juce::MemoryOutputStream out;
    model->writeSetupSection (out);
    return (read ? juce::String() : juce::String ("(read stopped before Data_End)\n")) + out.toString();
}

struct GoldenCase
{
    juce::String kind;
    juce::File input;

    juce::File expected() const { return input.withFileExtension (".expected"); }
};

std::vector<GoldenCase> allCases()
{
    std::vector<GoldenCase> cases;

    for (const auto* kind : {"frames", "sections"})
        for (const auto& file : dataFolder.getChildFile (kind).findChildFiles (juce::File::findFiles, false, "*.in"))
            cases.push_back ({kind, file});

    std::sort (cases.begin(), cases.end(),
               [] (const auto& a, const auto& b) { return a.input.getFullPathName() < b.input.getFullPathName(); });
    return cases;
}

class GoldenFiles : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P (GoldenFiles, OutputMatchesTheExpectedFile)
{
    const auto& golden = GetParam();
    const auto input = golden.input.loadFileAsString();
    const auto output = golden.kind == "frames" ? frameOutput (input) : sectionOutput (input);

    if (std::getenv ("ORV_UPDATE_GOLDEN") != nullptr && !golden.expected().existsAsFile())
        golden.expected().replaceWithData (output.toRawUTF8(), output.getNumBytesAsUTF8());

    ASSERT_TRUE (golden.expected().existsAsFile()) << golden.expected().getFullPathName();
    EXPECT_EQ (output, golden.expected().loadFileAsString()) << golden.input.getFileName();
}

INSTANTIATE_TEST_SUITE_P (Data, GoldenFiles, ::testing::ValuesIn (allCases()),
                          [] (const auto& paramInfo)
                          {
                              const auto name = paramInfo.param.kind + "_" +
                                                paramInfo.param.input.getFileNameWithoutExtension().retainCharacters (
                                                    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
                              return name.toStdString();
                          });

TEST (GoldenFiles, EveryKindHasCases)
{
    for (const auto* kind : {"frames", "sections"})
        EXPECT_FALSE (dataFolder.getChildFile (kind).findChildFiles (juce::File::findFiles, false, "*.in").isEmpty())
            << kind;
}
} // namespace
