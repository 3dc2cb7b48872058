#pragma once

#include "cloud/ui/CloudPageServices.h"
#include "platform/BackgroundRequest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The common part of the pages that list the user's cloud setups (CloudOpen, CloudUserSpace): a
    title, three rows (a name and a toggle of radio group 1, each with a separator above it) filled
    from the list the service sends, and the confirming and "Cancel" buttons. The list is requested
    on a thread of its own; the rows appear when it arrives. A mouse-up on a row's name ticks it. */
class CloudSetupListPage : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr const char* setupNotSelected = "SetupNotSelected";
    static constexpr int pageWidth = 600, pageHeight = 400;

    CloudSetupListPage (CloudPageServices services, const juce::String& title, const juce::String& confirmText);
    ~CloudSetupListPage() override;

    /** The listed text of the first ticked row, or "" when none is ticked. */
    juce::String getSelectedRowText() const;

    /** The names shown (tests). */
    juce::StringArray getShownRows() const;

    juce::Button& getConfirmButton() { return confirmButton; }
    juce::Button& getCancelButton() { return cancelButton; }
    juce::Label& getRowName (int row) { return names.at (static_cast<size_t> (row)); }
    juce::ToggleButton& getRowTick (int row) { return ticks.at (static_cast<size_t> (row)); }

    /** True once the list request has answered. */
    bool isListed() const { return listed; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& event) override;
    void buttonClicked (juce::Button* button) override;

protected:
    /** The confirming button was clicked. */
    virtual void confirm() = 0;

    /** Below the rows, the extra controls' area (CloudUserSpace's copy option). */
    virtual void layOutExtras (juce::Rectangle<int>) {}

    void fillRows (const juce::String& reply);

    /** True, after the "Action Required" box with the message, when no row was ticked. */
    bool refuseWithoutRow (const juce::String& selected, const char* message);

    CloudPageServices services;
    juce::Label title;
    std::array<juce::Label, 3> names;
    std::array<juce::ToggleButton, 3> ticks;
    std::array<juce::Label, 3> separators;
    juce::TextButton confirmButton, cancelButton;

private:
    std::unique_ptr<BackgroundRequest> listRequest;
    bool listed = false;
};

/** "Open from Cloud": pick one of the stored setups and open it. */
class CloudOpen final : public CloudSetupListPage
{
public:
    explicit CloudOpen (CloudPageServices services);

    /** The cloud name of the ticked row (".tyr" removed, ignoring case), or "SetupNotSelected". */
    juce::String getSelectedSetupName() const;

private:
    void confirm() override;
};

/** The user's cloud space is full: pick the stored setup to replace by the open one. */
class CloudUserSpace final : public CloudSetupListPage
{
public:
    explicit CloudUserSpace (CloudPageServices services);

    /** The listed text of the ticked row (".tyr" kept), or "SetupNotSelected". */
    juce::String getSelectedSetupName() const;

    bool isCopyToLocal() const { return copyToggle.getToggleState(); }

private:
    void confirm() override;
    void layOutExtras (juce::Rectangle<int> area) override;

    juce::Label copyLabel;
    juce::ToggleButton copyToggle;
};
