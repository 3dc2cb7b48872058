#include "support/ControllerFixture.h"

#include "control/knob/PowerMateInput.h"

/** The PowerMate knob and the adapter's controls as the controller thread takes them. */
class HardwareControlsTest : public ControllerFixture
{
protected:
    /** A controller with the adapter online, newer adapter software (group codes), the knob open. */
    MainController& startWithKnob (int groups = 1)
    {
        network->getAdapter().setSoftwareVersion (3100);
        auto& c = start();
        c.getSupervision().runCycle(); // the adapter is probed and comes online

        for (int g = 1; g < groups; ++g)
        {
            const ControllerOwner::Turn state;
            setup().addGroup();
        }

        if (groups > 1)
        {
            c.activateGroup (1, false);
            runCommands();
        }

        setup().setPowerMateEnabled (true);
        reader().poll(); // opens the knob
        return c;
    }

    PowerMateInput& reader() { return dynamic_cast<PowerMateInput&> (*setup().getPowerMate()); }

    /** The knob's events (the turns, then a press held `heldMs` unless 0) taken by one reader
        pass, then one controller cycle. */
    void turnAndPress (int turns, int heldMs)
    {
        if (turns != 0)
            knobTransport().queueTurn (turns);

        if (heldMs > 0)
            knobTransport().queuePress (heldMs);

        reader().poll();
        controller->getSupervision().runCycle();
    }

    sim::SimPowerMate& knobTransport() { return *ControllerFixture::knob; }

    /** Events carried by the next ping reply, then the cycle that pings and the one that acts. */
    void adapterEvents (const Bytes& events)
    {
        network->getAdapter().queuePingEvents (events);
        controller->getSupervision().runCycle();
    }

    void setLevel (float dB) { controller->setVolume (dB, false); }

    static void dispatchMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }
};

TEST_F (HardwareControlsTest, KnobRotationStepsTheLevelWithinItsLimits)
{
    auto& c = startWithKnob();

    struct Case
    {
        float start, limit;
        int turns;
        float expected;
    };

    const Case cases[] = {
        {0.0f, 0.0f, +1, 0.0f},       // up at 0 dB: nothing
        {-130.0f, 0.0f, -2, -130.0f}, // down at -130 dB: nothing
        {-20.5f, -20.0f, +2, -20.0f}, // a step stops at the limit
        {-40.0f, 0.0f, +3, -38.5f},   {-40.0f, 0.0f, -4, -42.0f},
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE ("from " + juce::String (k.start) + " turning " + juce::String (k.turns));
        setup().setVolumeMaxLimit (0.0f);
        setLevel (k.start);
        setup().setVolumeMaxLimit (k.limit);
        const int announced = c.hardwareControlChanged.getSendCount();

        turnAndPress (k.turns, 0);

        EXPECT_FLOAT_EQ (c.getVolume(), k.expected);
        EXPECT_FLOAT_EQ (setup().getVolume(), k.expected);
        EXPECT_EQ (c.hardwareControlChanged.getSendCount() - announced, k.expected != k.start ? 1 : 0);
    }
}

TEST_F (HardwareControlsTest, RotationGoesBeforeLongPressWhichGoesBeforePress)
{
    auto& c = startWithKnob();
    setLevel (-40.0f);

    struct Case
    {
        int turns, heldMs;
        float level;
        bool mute, bypass;
    };

    const int longMs = PowerMateInput::longPressMs;

    // Each row starts from the state the row before left.
    const Case cases[] = {
        {+2, longMs, -39.0f, false, false},   // rotation wins over both presses
        {0, longMs, -39.0f, false, true},     // a long press toggles only the bypass
        {0, 150, -39.0f, true, true},         // a press toggles mute
        {0, longMs - 1, -39.0f, false, true}, // just short of a long press is still a press
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.turns) + " turns, held " + juce::String (k.heldMs) + " ms");
        turnAndPress (k.turns, k.heldMs);
        EXPECT_FLOAT_EQ (c.getVolume(), k.level);
        EXPECT_EQ (c.getMute(), k.mute);
        EXPECT_EQ (c.getBassManagementBypass(), k.bypass);
    }
}

TEST_F (HardwareControlsTest, AdapterVolumeAndMuteControls)
{
    auto& c = startWithKnob();
    setLevel (-40.0f);
    auto& adapter = network->getAdapter();

    adapterEvents (adapter.volumeEvent (true));
    EXPECT_GT (c.getVolume(), -40.0f);
    const float afterUp = c.getVolume();

    adapterEvents (adapter.muteToggleEvent());
    EXPECT_TRUE (c.getMute());
    EXPECT_TRUE (setup().getGroupMute());

    // While the wired potentiometer is counted the rotation steps nothing.
    auto events = sim::SimAdapter::potentiometerEvent (true);
    const auto volume = adapter.volumeEvent (true);
    events.insert (events.end(), volume.begin(), volume.end());
    adapterEvents (events);
    EXPECT_FLOAT_EQ (c.getVolume(), afterUp);
}

TEST_F (HardwareControlsTest, AdapterGroupStepsStayWithinTheGroupsAndRunOnTheControllerThread)
{
    auto& c = startWithKnob (3);
    auto& adapter = network->getAdapter();

    struct Case
    {
        int from;
        bool up;
        int expected;
    };

    for (const auto& k : {Case{1, false, 1}, Case{3, true, 3}, Case{2, false, 1}, Case{2, true, 3}})
    {
        SCOPED_TRACE ("from group " + juce::String (k.from) + (k.up ? " up" : " down"));
        c.activateGroup (k.from, false);
        runCommands();
        dispatchMessages();
        const int announced = c.groupChanged.getSendCount();

        adapterEvents (adapter.groupEvent (k.up));
        EXPECT_EQ (c.getActiveGroupNumber(), k.expected) << "the activation is a step of the cycle itself";
        EXPECT_TRUE (ControllerInternals::context (c).commands.isEmpty()) << "nothing left for later";
        EXPECT_EQ (c.groupChanged.getSendCount() - announced, k.expected != k.from ? 1 : 0);
    }
}

TEST_F (HardwareControlsTest, ActivatingAGroupBindsEveryDeviceToItsModelBySerialText)
{
    addModel ("Q202A", 0x10A001);
    addModel ("Q401A", 0x20B004);
    auto& c = startWithKnob();

    do
        c.getSupervision().runCycle();
    while (c.getSupervision().getSupervisionCycle() != 0);

    {
        const ControllerOwner::Turn state;
        setup().addGroup();
    }

    c.activateGroup (1, false);
    runCommands();
    c.activateGroup (7, false);
    runCommands();
    EXPECT_EQ (logs.count ("tried to activate invalid group with id: 7"), 1);

    c.activateGroup (2, false);
    runCommands();

    for (auto* d : c.copyDeviceList())
    {
        ASSERT_NE (d->getModel(), nullptr);
        EXPECT_EQ (d->getModel()->getSerialText(), d->getDisplayModelName());
        bool inSecond = false;

        for (int i = 0; i < setup().groups().getGroup (2)->getNumMembers(); ++i)
            inSecond = inSecond || setup().groups().getGroup (2)->getMember (i) == d->getModel();

        EXPECT_TRUE (inSecond);
    }
}

TEST_F (HardwareControlsTest, AReadSetupThatEnablesTheKnobReadsItAndItTurnsTheLevel)
{
    auto& c = start();
    c.getSupervision().runCycle();
    place ("Q201A", 0x10A001, 0, 0);               // a setup file holds at least one device
    setup().getSettings().powerMateEnabled = true; // as a setup file says it, without a reader yet
    const auto file = juce::File (c.getSetupFilesFolder()).getChildFile ("Knob.tyr");
    ASSERT_TRUE (c.WriteSetup (file.getFullPathName(), false));

    c.newSetup();
    runCommands();
    ASSERT_EQ (setup().getPowerMate(), nullptr) << "a new setup enables no knob";

    ASSERT_TRUE (c.ReadSetup (file.getFullPathName()));
    runCommands();
    ASSERT_TRUE (setup().isPowerMateEnabled());
    ASSERT_NE (setup().getPowerMate(), nullptr) << "the setup's flag makes the reader";

    setLevel (-40.0f);
    reader().poll(); // opens the knob
    turnAndPress (+2, 0);
    EXPECT_FLOAT_EQ (c.getVolume(), -39.0f);

    setup().setPowerMateEnabled (false);
    EXPECT_EQ (setup().getPowerMate(), nullptr) << "a setting without the flag deletes it";
    setup().setPowerMateEnabled (true);
    EXPECT_NE (setup().getPowerMate(), nullptr) << "a setting with the flag makes it";
}
