// The one rule by which every reader of a calibration result ("toorv.json") finds a device's entry
// by its "uid": the response graph's reader, the import into the devices and the rewrite of a
// replacement judge each way of writing a uid alike.
#include "calibration/ReplacementResultFile.h"
#include "calibration/ResponseReaders.h"
#include "devices/results/ResultJson.h"
#include "support/ControllerFixture.h"

namespace
{
class ResultUidRule : public ControllerFixture
{
protected:
    ResultUidRule() { start(); }
};

TEST_F (ResultUidRule, TheThreeReadersOfAResultFindTheSameEntry)
{
    auto& first = place ("Q201A", 1001, 1, 0);
    auto& second = place ("Q201A", 1002, 1, 1);
    const auto resultFile = calibrationFile ("toorv.json");

    struct Case
    {
        const char* uid;
        bool names1001;
    };

    const Case cases[] = {
        {R"("1001")", true},    {"1001", true},
        {"1001.0", true},       {"1.001e3", true},
        {"10010e-1", true},     {"1001.5", false},
        {R"("1001.0")", false}, {R"(" 1001")", false},
        {"-1001", false},       {"1003", false},
        {"null", false},        {"true", false},
        {"[1001]", false},      {R"({"n": 1001})", false},
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.uid);
        const auto json = std::string (R"({"f": [100, 200], "speaker": [{"uid": )") + k.uid +
                          R"(, "levelcorrdb": 4.0, "raw": {"Hmsmdb": [1.5, 2.5]}}]})";

        // The response graph's reader.
        juce::MemoryInputStream stream (json.data(), json.size(), false);
        EXPECT_EQ (ResponseReaders::readRoomFitReply (stream, "1001").size(), k.names1001 ? 2u : 0u);

        // The rewrite of a replacement.
        std::string rewritten;
        juce::String reason;
        EXPECT_EQ (ReplacementResultFile::rewriteText (json, "1001", "2002", rewritten, reason),
                   k.names1001 ? ReplacementResultFile::Outcome::rewritten : ReplacementResultFile::Outcome::noMatch)
            << reason;

        // The import into the devices: the entry's level correction, then every level aligned to
        // the quietest device.
        first.getModel()->setLevel (0.0, false);
        second.getModel()->setLevel (0.0, false);
        ASSERT_TRUE (resultFile.replaceWithText (json));
        controller->applyCalibrationResults (resultFile);
        EXPECT_NEAR (first.getModel()->getLevel(), 0.0, 1e-5);
        EXPECT_NEAR (second.getModel()->getLevel(), k.names1001 ? -4.0 : 0.0, 1e-5);
    }
}

TEST (ResultJson, AUidNamesTheIntegerItHoldsExactly)
{
    struct Case
    {
        juce::var uid;
        const char* text;
    };

    const Case cases[] = {
        {"A1B2", "A1B2"},
        {1001, "1001"},
        {juce::int64 (9007199254740993), "9007199254740993"}, // an integer beyond 2^53 stays exact
        {1001.0, "1001"},
        {-7.0, "-7"},
        {9007199254740992.0, "9007199254740992"}, // 2^53: still exact as a double
        {18014398509481984.0, ""},                // 2^54: a decimal that large may name its neighbours
        {1001.25, ""},
        {std::numeric_limits<double>::infinity(), ""},
        {juce::var(), ""},
        {true, ""},
    };

    for (const auto& k : cases)
        EXPECT_EQ (ResultJson::uidText (k.uid), k.text) << k.uid.toString();
}
} // namespace
