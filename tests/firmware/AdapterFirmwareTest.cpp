/*
 * Tests the decisions made around an adapter's firmware update with a scripted updater in place of
 * the real lookup, preparation and run. The node is refreshed from the simulated network first,
 * then the object under test takes ownership of the updater while the fixture keeps a raw pointer
 * to script it and read its records. One test maps status texts to numbers; a table of cases
 * follows a start through lookup, preparation and run, and checks how far each one gets.
 */
#include "firmware/AdapterFirmware.h"

#include "network/KNetAdapterNode.h"
#include "support/SimFixture.h"

#include <gmock/gmock.h>

namespace
{
/** Sets the status text a real lookup would, and records what the node asks of it. */
class ScriptedUpdater final : public FirmwareUpdaterGen2
{
public:
    // Leaves name untouched when no image is scripted, so the caller's preset text survives a
    // failed lookup; the status text is set either way.
    bool findImageName (const juce::String& versionText, juce::String& name) override
    {
        lookedUp.add (versionText);
        // Has to be recorded before name is overwritten, as it is the caller's preset that the
        // tests want to see.
        presetNames.add (name);
        setStatusText (lookupStatus);

        if (image.isEmpty())
            return false;

        name = image;
        return true;
    }

    bool prepare (const FirmwareTarget& targetToUpdate, const juce::String& nameOfImage, kvnKNetEngine* engineToUse,
                  FirmwareProgressSink* progressWindow) override
    {
        ++prepareCalls;
        preparedName = nameOfImage;
        // Resolved during the call through the engine passed in, so the test compares a plain
        // number and keeps no reference to the target.
        preparedAddress = targetToUpdate.currentAddress (engineToUse);
        preparedWindow = progressWindow;
        return prepareSucceeds;
    }

    void runUpdate() override
    {
        ++runCalls;
        // By the time the run begins the updater has to be marked as running with its progress
        // back at 0.
        EXPECT_TRUE (isRunning());
        EXPECT_EQ (getProgress(), 0.0);
        // Ends the run that was marked as started.
        finishRun (false);
    }

    juce::String lookupStatus{"Up-to-date."};
    juce::String image;
    bool prepareSucceeds = true;
    juce::StringArray lookedUp, presetNames;
    juce::String preparedName;
    int preparedAddress = 0;
    FirmwareProgressSink* preparedWindow = nullptr;
    int prepareCalls = 0;
    int runCalls = 0;
};

class ScriptedAdapterUpdate : public SimFixture
{
protected:
    ScriptedAdapterUpdate()
    {
        auto scripted = std::make_unique<ScriptedUpdater>();
        // Taken before the move below, which leaves the unique_ptr empty. The pointer stays valid
        // only as long as firmware keeps the updater alive.
        updater = scripted.get();
        // The refresh reads the adapter's versions, from which the text passed to the lookup is
        // joined.
        EXPECT_TRUE (node.refresh());
        firmware = std::make_unique<AdapterFirmware> (node, std::move (scripted));
    }

    // Does nothing on purpose: the tests only compare its address with the one that reached
    // prepare.
    struct NoWindow final : FirmwareProgressSink
    {
        void showProgress (double) override {}
        void showStatus (const juce::String&) override {}
    } window;

    KNetAdapterNode node{&engine};
    ScriptedUpdater* updater = nullptr;
    // Declared after node, so it is destroyed first and its reference to the node stays valid
    // until then.
    std::unique_ptr<AdapterFirmware> firmware;
};

TEST_F (ScriptedAdapterUpdate, StatusIsTheUpdatersTextReadAsASignedByte)
{
    struct Case
    {
        const char* text;
        int status;
    };

    // The match is exact: "Up-to-date." with its full stop gives 0, the same words without it give
    // -1, as does other text.
    for (const auto c :
         {Case{"Up-to-date.", 0}, Case{"Update available.", 1}, Case{"Up-to-date", -1}, Case{"anything else", -1}})
    {
        updater->lookupStatus = c.text;
        juce::String text;
        EXPECT_EQ (firmware->getStatus (text), c.status) << c.text;
        EXPECT_EQ (text, c.text);
    }

    EXPECT_EQ (updater->lookedUp[0], "ORV Adapter 5 0.0.0 2.7.1.2710 2710") << "the joined version text";
}

struct StartCase
{
    const char* name;
    const char* lookupStatus;
    bool online;
    const char* image; // found by the lookup; empty: none
    bool prepareSucceeds;
    bool alreadyRunning;
    bool started;
    int prepareCalls;
    int runCalls;
    const char* preparedName;
};

// Found by GoogleTest through the argument's type; without it a failing case would be printed as
// raw bytes instead of its name.
void PrintTo (const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirmwareStart : public ScriptedAdapterUpdate, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P (FirmwareStart, PreparesThenRunsOnlyWhenIdle)
{
    const auto& c = GetParam();
    updater->lookupStatus = c.lookupStatus;
    updater->image = c.image;
    updater->prepareSucceeds = c.prepareSucceeds;

    if (!c.online)
    {
        // Two replies are suppressed so that the ping fails and the node counts as offline, which
        // the assertion confirms before the start is tried.
        network->getAdapter().injectReplyFault (sim::ReplyFault::silent, 2);
        ASSERT_FALSE (node.ping());
    }

    if (c.alreadyRunning)
    {
        // Claims the running state in advance, so the start has to be refused. The case expects
        // one prepare call and no run, which shows that the running state is claimed only after
        // the preparation.
        ASSERT_TRUE (updater->markRunningIfIdle());
    }

    EXPECT_EQ (firmware->startUpdate (&window), c.started);
    EXPECT_EQ (updater->prepareCalls, c.prepareCalls);
    EXPECT_EQ (updater->runCalls, c.runCalls);

    // When the start ends before prepare, the recorded name, address and window hold just their
    // initial values, so there is nothing to compare.
    if (c.prepareCalls > 0)
    {
        // Offline with no image found, this preset is passed on to prepare as the image name;
        // online, the same failed lookup ends the start before prepare.
        EXPECT_EQ (updater->presetNames[updater->presetNames.size() - 1], "Not available");
        EXPECT_EQ (updater->preparedName, c.preparedName);
        EXPECT_EQ (updater->preparedAddress, 1);
        EXPECT_EQ (updater->preparedWindow, &window);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Cases, FirmwareStart,
    ::testing::Values (StartCase{"noImageWhileOnline", "Up-to-date", true, "", true, false, false, 0, 0, ""},
                       StartCase{"noImageWhileOfflineStillPrepares", "Up-to-date", false, "", false, false, false, 1, 0,
                                 "Not available"},
                       StartCase{"updateAvailable", "Update available.", true, "ORVAdapter_sw1_2_3_4444_hw0_0_0_bin",
                                 true, false, true, 1, 1, "ORVAdapter_sw1_2_3_4444_hw0_0_0_bin"},
                       StartCase{"redoWhenUpToDate", "Up-to-date.", true, "img", true, false, true, 1, 1, "img"},
                       StartCase{"prepareFails", "Update available.", true, "img", false, false, false, 1, 0, "img"},
                       StartCase{"alreadyRunning", "Update available.", true, "img", true, true, false, 1, 0, "img"}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

} // namespace
