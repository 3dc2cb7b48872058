#include "settings/ui/TestControlsComponent.h"

#include "settings/ui/SettingsFixture.h"
#include "support/TypedText.h"

namespace
{
class TestControlsTest : public SettingsFixture
{
protected:
    /** The signal states the device received since the log was cleared, as
        "pink sine woofer middle tweeter Hz" tuples of 0 and 1. */
    juce::String signalStates (uint32_t uniqueId)
    {
        juce::StringArray states;

        for (const auto& r : sim (uniqueId).findRequests ("setSignalState"))
        {
            juce::String line;

            for (const char* name : {"noise", "sine", "muteWoofer", "muteMiddle", "muteTweeter"})
                line << (bool (r.fields[name]) ? "1 " : "0 ");

            // The frame carries the frequency only with the sine tone.
            states.add (line + (bool (r.fields["sine"]) ? r.fields["frequencyHz"].toString() : juce::String ("-")));
        }

        return states.joinIntoString (" | ");
    }
};
} // namespace

// Every control change sends the whole state; "Off" is carried by pink and sine both off; the
// window sends nothing while it opens and the closing state once when it goes.
TEST_F (TestControlsTest, EachChangeSendsTheWholeStateAndClosingSwitchesItOff)
{
    startOnline();
    auto& device = placeInGroup ("Q203A", 0x203A01, 1, 0); // three-way: all three mutes
    sim (0x203A01).clearRequestLog();

    auto window = std::make_unique<TestControlsComponent> (*controller, describe (device));
    auto& c = window->getContainer();
    EXPECT_GE (expectTypedNumbersFollowTheRule (*window, "test controls"), 1); // the frequency
    EXPECT_EQ (window->getWidth(), 400);
    EXPECT_EQ (c.getHeight(), 240) << "the top 80 % of the window";
    EXPECT_TRUE (c.getOffButton().getToggleState());
    EXPECT_EQ (c.getFrequencySlider().getValue(), 20.0);
    EXPECT_TRUE (signalStates (0x203A01).isEmpty()) << "opening sends nothing";

    click (c.getPinkButton());
    click (c.getMuteButton (1));
    c.getFrequencySlider().setValue (1000.7, juce::sendNotificationSync); // the slider's 1 Hz step
    click (c.getSineButton());
    click (c.getOffButton());
    window.reset();

    EXPECT_EQ (signalStates (0x203A01),
               "1 0 0 0 0 - | 1 0 0 1 0 - | 1 0 0 1 0 - | 0 1 0 1 0 1001 | 0 0 0 1 0 - | 0 0 0 0 0 -");
}

TEST_F (TestControlsTest, DriverMutesFollowTheClass)
{
    startOnline();
    auto& twoWay = placeInGroup ("Q201A", 0x201A01, 1, 0);
    auto& woofer = placeInGroup ("R602A", 0x602A01, 1, 1);

    TestControlsComponent two (*controller, describe (twoWay));
    auto& t = two.getContainer();
    EXPECT_TRUE (t.getMuteButton (0).isEnabled());
    EXPECT_FALSE (t.getMuteButton (1).isEnabled());
    EXPECT_TRUE (t.getMuteButton (2).isEnabled());

    TestControlsComponent extension (*controller, describe (woofer));
    auto& w = extension.getContainer();
    EXPECT_EQ (w.getMuteButton (0).getButtonText(), "Rear Woofer");
    EXPECT_EQ (w.getMuteButton (1).getButtonText(), "Front Woofer");
    EXPECT_FALSE (w.getMuteButton (2).isVisible());

    sim (0x602A01).clearRequestLog();
    click (w.getMuteButton (0));
    click (w.getMuteButton (1));
    EXPECT_EQ (signalStates (0x602A01), "0 0 1 0 0 - | 0 0 1 1 0 -")
        << "rear woofer drives the first driver, front woofer the second";
}

// A TK monitor channel offers no driver mute, but its signal toggles and slider still send.
TEST_F (TestControlsTest, TkChannelHasNoMutesButStillSends)
{
    startOnline();
    addModel ("RAZ503I", 0x50F006);
    discoverAndSync();
    ControllerSnapshot::Device channel;

    for (auto* d : controller->copyDeviceList())
        if (d->getClassName() == "TKMonitorGen1" && channel.serial.isEmpty())
        {
            d->getModel()->setGroupOn (true);
            channel = describe (*d);
        }

    ASSERT_TRUE (channel.serial.isNotEmpty());
    sim (0x50F006).clearRequestLog();
    {
        TestControlsComponent window (*controller, channel);
        auto& c = window.getContainer();

        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE (c.getMuteButton (i).isEnabled()) << i;

        click (c.getSineButton());
    }

    EXPECT_EQ (sim (0x50F006).countRequests ("setSignalState"), 2) << "the sine tone and the closing state";
}

// A device that went away (or has no model) is sent nothing, also when the window closes.
TEST_F (TestControlsTest, DeviceGoneSendsNothing)
{
    startOnline();
    auto& device = placeInGroup ("Q201A", 0x201A01, 1, 0);
    auto shown = describe (device);
    shown.serial = "999";
    sim (0x201A01).clearRequestLog();
    {
        TestControlsComponent window (*controller, shown);
        click (window.getContainer().getPinkButton());
    }
    EXPECT_EQ (sim (0x201A01).countRequests ("setSignalState"), 0);
}
