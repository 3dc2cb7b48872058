#include "control/ui/AdapterInfoComponent.h"

#include "firmware/AdapterFirmware.h"
#include "network/KNetAdapterNode.h"
#include "support/RefusedAdapter.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace
{
using Row = AdapterInfoComponent::Row;

/** A panel over the snapshots made of an adapter node (no engine: nothing is sent), counting
    the serial requests and the updates it starts. */
struct AdapterPanel
{
    explicit AdapterPanel (int firmwareStatus = -1) : status (firmwareStatus)
    {
        AdapterInfoComponent::Actions actions;
        actions.requestMicrophoneSerial = [this] { ++serialRequests; };
        actions.startUpdate = [this] { ++updatesStarted; };
        panel = std::make_unique<AdapterInfoComponent> ([this] { return snapshot(); }, prompts, std::move (actions),
                                                        nullptr);
    }

    std::shared_ptr<const ControllerSnapshot> snapshot()
    {
        auto s = std::make_shared<ControllerSnapshot>();
        s->adapter = describeAdapter (node, firmware);
        s->adapter.firmwareStatus = status;
        s->microphone = describeMicrophone (node);
        return s;
    }

    /** The adapter's ping reply carrying these event bytes. */
    void events (const std::string& bytes)
    {
        KNetBuffer reply;
        reply.putByte (KNetAdapterNode::adapterAddress);
        reply.putByte (KNetAdapterNode::acknowledged);

        for (const char c : bytes)
            reply.putByte (static_cast<uint8_t> (c));

        for (const uint8_t tail : {uint8_t (0), uint8_t (0), uint8_t (0x7E)}) // CRC and flag
            reply.putByte (tail);

        reply.length = reply.position;
        ASSERT_TRUE (node.pollEvents (reply)) << bytes;
        panel->refresh();
    }

    juce::String row (Row r) const { return panel->getValueText (r); }

    KNetAdapterNode node;
    AdapterFirmware firmware{node};
    int status;
    ScriptedPrompts prompts;
    int serialRequests = 0, updatesStarted = 0;
    std::unique_ptr<AdapterInfoComponent> panel;
};
} // namespace

// The rows follow the adapter's events: four "0" connect the wired potentiometer, "1" releases
// it, "2" plugs the microphone in; a running update shows the potentiometer disconnected.
TEST (AdapterInfoPanelTest, RowsFollowTheAdaptersEvents)
{
    AdapterPanel p;
    EXPECT_EQ (p.panel->getWidth(), 250);
    EXPECT_EQ (p.panel->getHeight(), 400);
    EXPECT_EQ (p.panel->getTitleText(), "ORV Adapter");
    EXPECT_EQ (p.row (Row::status), "Online");
    p.node.setOffline();
    p.panel->refresh();
    EXPECT_EQ (p.row (Row::status), "Offline");

    struct Case
    {
        std::string events;
        bool busy;
        const char* potentiometer;
        const char* microphone;
    };

    for (const auto& c :
         {Case{"000", false, "Disconnected", "Disconnected"}, Case{"0", false, "Connected", "Disconnected"},
          Case{"", true, "Disconnected", "Disconnected"}, Case{"1", false, "Disconnected", "Disconnected"},
          Case{"2", false, "Disconnected", "Connected"}, Case{"0000", true, "Disconnected", "Connected"},
          Case{"", false, "Connected", "Connected"}})
    {
        p.node.setFirmwareBusy (c.busy);
        p.events (c.events);
        EXPECT_EQ (p.row (Row::potentiometer), c.potentiometer) << c.events << (c.busy ? " busy" : "");
        EXPECT_EQ (p.row (Row::microphone), c.microphone) << c.events;
        EXPECT_EQ (p.row (Row::remote), "Disconnected") << "nothing fills the remote row";
    }

    EXPECT_EQ (p.row (Row::level), "-140.0") << "the knob's value while it is not read";
    EXPECT_EQ (p.row (Row::lastCommand), "-");
    EXPECT_EQ (p.serialRequests, 1) << "one request at construction, none from the refreshes";
}

// The button as the firmware status read at construction gives it, and its question.
TEST (AdapterInfoPanelTest, TheUpdateButtonAsksAndStartsTheUpdateOnYes)
{
    struct Case
    {
        int status;
        const char* text;
        bool enabled;
        const char* question; // nullptr: none
    };

    for (const auto& c :
         {Case{0, "Up-to-date", true, "Firmware already UP-TO-DATE, it will be redone, are you sure?"},
          Case{1, "update", true, "Firmware will be updated, are you sure? "}, Case{-1, "update", false, nullptr}})
    {
        AdapterPanel p (c.status);
        auto& button = p.panel->getUpdateButton();
        EXPECT_EQ (button.getButtonText(), c.text);
        EXPECT_EQ (button.isEnabled(), c.enabled);
        EXPECT_EQ (button.getWidth(), 110) << "wide enough for \"Up-to-date\" on one line";
        EXPECT_EQ (button.getBottom(), 395) << "bottom right";

        p.prompts.answer (false);
        p.panel->buttonClicked (&button);
        EXPECT_EQ (p.updatesStarted, 0) << "No: nothing happens";

        p.prompts.answer (true);
        p.panel->buttonClicked (&button);

        if (c.question == nullptr)
        {
            EXPECT_TRUE (p.prompts.questions.empty());
            EXPECT_EQ (p.updatesStarted, 0);
            continue;
        }

        ASSERT_EQ (p.prompts.questions.size(), 2u);
        EXPECT_EQ (p.prompts.questions[0].title, "Firmware update");
        EXPECT_EQ (p.prompts.questions[0].message, c.question);
        EXPECT_EQ (p.prompts.questions[0].okText, "Yes");
        EXPECT_EQ (p.prompts.questions[0].cancelText, "No");
        EXPECT_EQ (p.updatesStarted, 1);

        p.status = 1 - c.status; // the button keeps the status it was made with
        p.panel->refresh();
        EXPECT_EQ (button.getButtonText(), c.text);
    }
}

// The status row of an adapter that is plugged in but cannot be opened says why in its tooltip, with
// the system's reason; the adapter plugged in again with the rule in place comes online and the row
// has its own tooltip again.
TEST (AdapterInfoPanelTest, TheStatusRowSaysWhyTheAdapterCannotBeOpened)
{
    RefusedAdapter refused;
    auto& controller = refused.getController();
    ScriptedPrompts prompts;
    AdapterInfoComponent panel ([&controller]
                                { return std::make_shared<const ControllerSnapshot> (controller.makeSnapshot()); },
                                prompts, {}, nullptr);

    refused.cycle();
    panel.refresh();
    EXPECT_EQ (panel.getValueText (Row::status), "Offline");
    EXPECT_EQ (panel.getValueTooltip (Row::status), RefusedAdapter::told);

    refused.allowOpen();
    refused.cycle();
    panel.refresh();
    EXPECT_EQ (panel.getValueText (Row::status), "Online");
    EXPECT_EQ (panel.getValueTooltip (Row::status), "The ORV adapter status.");
}
