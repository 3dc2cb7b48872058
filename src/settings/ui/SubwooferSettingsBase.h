#pragma once

#include "controller/ControllerSnapshot.h"
#include "settings/ui/DeviceSettingsPanel.h"
#include "ui/TypedNumberSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class HexTestComponent;

/** The rows both subwoofer dialogs share: the name editor, the group status, the subwoofer group
    ID, the crossover with its global-setting note and the "Phase Align" list, with their handlers.
    The dialogs add their own rows and refreshFromDevice(). What they show is a copy made by the
    controller's owner and shown when it arrives; the dialog is disabled until the first one has.
    Each action finds the device anew by its serial (DeviceTarget): a device removed meanwhile is
    not found and nothing happens. Message thread only. */
class SubwooferSettingsBase : public DeviceSettingsPanel
{
public:
    static constexpr int highPassCrossover = 0; ///< the 85 Hz high-pass of the analog outputs

    /** A monitor of the active group as the "Phase Align" list shows it. */
    struct Monitor
    {
        juce::String itemText, uniqueIdText, partnerText;
    };

    /** The in-group monitors of the six monitor classes, in device-list order, each listed as its
        name, the separator and its unique id text. Copied by the controller's owner (a DeviceTarget
        read). */
    static std::vector<Monitor> listMonitors (SystemSetup& setup, const juce::String& separator);

    /** Asks for a copy of the device, its model and the active group; every control shows it when
        it arrives, then refreshed() runs. */
    virtual void refreshFromDevice() = 0;

    void otherBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button*) override {}
    void sliderValueChanged (juce::Slider* slider) override;

    juce::Slider& getSubwooferGroupSlider() { return subwooferGroupSlider; }
    juce::ComboBox& getPhaseAlignBox() { return phaseAlignBox; }

protected:
    /** What the shared rows show. */
    struct SharedValues
    {
        juce::String name;
        bool inGroup = false;
        bool digitalGroup = false; ///< groups exist and the active one plays digital
        bool globalCrossover = false;
        int groupCrossover = 85;
        int crossover = 1;
        int subwooferGroupId = 0;
    };

    SubwooferSettingsBase (MainController& controller, const ControllerSnapshot::Device& device, HexTestComponent* cell,
                           int height, const juce::String& globalNoteText);

    /** The shared values, copied by the controller's owner (a DeviceTarget read). */
    static SharedValues copyShared (DeviceModel& model, KNetDevice& device, SystemSetup& setup);

    /** Places the crossover row (with its note under the box) and the "Phase Align" column at y. */
    void placeBassManagement (int y);

    /** The name, group status and subwoofer group ID rows, without notification: showing them
        sends nothing. */
    void showSharedRows (const SharedValues& values);

    /** The crossover box for a stored value: 0 shows "85Hz" and leaves the box's state and the note
        as they are; 1 "Full Band"; another value its text; for values other than 0 a global group
        crossover disables the box and shows the note. */
    void showCrossover (int crossover, bool globalCrossover);

    /** Widens the panel to what its texts need in the language in use (after the partner's box
        was filled): it never narrows. */
    void fitTexts();

    /** A copy was shown (or the device was not found): the texts fitted, and after the first the
        name editor's callback attached and the dialog enabled. */
    void refreshed();

    /** Reads the dialog's copy of the device (`copy`, on the controller thread) and, on the message
        thread, shows it with `show` while the dialog still exists; refreshed() follows, also when
        the device was not found. */
    template <typename Dialog, typename Shown>
    void readAndShow (Dialog& dialog, std::function<Shown (DeviceModel&, KNetDevice&, SystemSetup&)> copy,
                      void (Dialog::*show) (const Shown&))
    {
        target.readModel<Shown> (
            std::move (copy),
            [safe = juce::Component::SafePointer<Dialog> (&dialog), show] (const std::optional<Shown>& shown)
            {
                if (safe == nullptr)
                    return;

                if (shown.has_value())
                    (safe.getComponent()->*show) (*shown);

                safe->refreshed();
            });
    }

    /** The dialog's "Phase Align" choice. */
    virtual void phaseAlignChosen() {}

    /** Adds a control to the dialog (texts and tooltips come translated). */
    void addControl (juce::Component& c, juce::Rectangle<int> bounds, const juce::String& tooltip = {});
    void addLabel (juce::Label& l, const juce::String& text, juce::Rectangle<int> bounds);
    void addLine (juce::Label& l, juce::Rectangle<int> bounds);
    void addToggle (juce::ToggleButton& b, const juce::String& text, juce::Rectangle<int> bounds,
                    const juce::String& tooltip);
    void prepareBox (juce::ComboBox& box);

    /** The LFE list with its three items (ids 1 to 3), listened to. */
    void addLfeBox (juce::ComboBox& box, const juce::StringArray& items, juce::Rectangle<int> bounds,
                    const juce::String& tooltip);

    /** The "+10dB" toggle of the LFE gain, listened to. */
    void addPlus10Toggle (juce::ToggleButton& b, juce::Rectangle<int> bounds);

private:
    void toggleGroupStatus() override;
    void showMembershipChanged();
    void applyCrossover() override;
    void applySubwooferGroupId();
    void applyName();

    juce::Label groupStatusLabel, subwooferGroupLabel, bassManagementLabel, crossoverLabel, phaseAlignLabel;
    juce::ComboBox phaseAlignBox;
    TypedNumberSlider subwooferGroupSlider;
    juce::Label topLine, columnLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubwooferSettingsBase)
};
