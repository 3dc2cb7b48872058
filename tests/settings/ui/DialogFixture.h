#pragma once

#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "layout/ui/HexTestComponent.h"
#include "settings/ui/DeviceSettingsDialogs.h"
#include "settings/ui/SettingsFixture.h"
#include "setup/SystemSetup.h"

/** The per-model settings dialogs on the simulated network: open<Dialog> (device) makes the dialog
    its cell would open, sent (uniqueId) lists what the simulated device received since its log was
    cleared, and the active group's input and crossover modes are set directly. */
class DialogFixture : public SettingsFixture
{
protected:
    template <typename Dialog> std::unique_ptr<Dialog> open (KNetDevice& device)
    {
        auto dialog = DeviceSettingsDialogs::create (*controller, describe (device), cell);
        auto* typed = dynamic_cast<Dialog*> (dialog.get());

        if (typed == nullptr)
        {
            ADD_FAILURE() << "no dialog of the expected kind for " << device.getClassName();
            return nullptr;
        }

        dialog.release();
        return std::unique_ptr<Dialog> (typed);
    }

    /** A click on a toggle as the user makes it: JUCE posts it, so the loop runs until the toggle
        has flipped (a busy machine may need more than a few turns). */
    static void click (juce::ToggleButton& button)
    {
        const bool before = button.getToggleState();
        button.triggerClick();
        dispatchUntil ([&] { return button.getToggleState() != before; });
        dispatch();
    }

    /** The names of the requests the simulated device received since its log was cleared, in
        order; an unknown request as "unknown". */
    juce::StringArray sent (uint32_t uniqueId)
    {
        juce::StringArray names;

        for (const auto& r : sim (uniqueId).getRequestLog())
            names.add (r.known ? r.name : juce::String ("unknown"));

        return names;
    }

    /** The field of every request of that name, in order, as text. */
    juce::StringArray sentField (uint32_t uniqueId, const juce::String& name, const juce::Identifier& field)
    {
        juce::StringArray values;

        for (const auto& r : sim (uniqueId).findRequests (name))
            values.add (r.fields[field].toString());

        return values;
    }

    void setInputMode (int mode)
    {
        const ControllerOwner::Turn state;
        setup().getActiveGroup()->setInputMode (mode);
    }

    void setCrossoverMode (int hz, bool global)
    {
        const ControllerOwner::Turn state;
        setup().getActiveGroup()->setCrossoverMode (hz, global);
    }

    std::pair<int, bool> groupCrossover()
    {
        const ControllerOwner::Turn state;
        int hz = 0;
        bool global = false;
        setup().getActiveGroup()->getCrossoverMode (hz, global);
        return {hz, global};
    }

    static int crossoverOf (KNetDevice& device)
    {
        int hz = 0;
        device.getModel()->getCrossover (hz);
        return hz;
    }

    static int lfeOf (KNetDevice& device)
    {
        int channel = 0, hz = 0, plus10 = 0, redirect = 0, redirectChannel = 0;
        device.getModel()->getLfeRouting (channel, hz, plus10, redirect, redirectChannel);
        return channel;
    }

    HexTestComponent cell{1, 0, false};
};
