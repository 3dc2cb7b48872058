#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainController;
struct ControllerSnapshot;

/** The summary of the active group in a dialog: its names, the room, calibration, signal, bass
    management, tonal balance, delay, sensitivity, phase linearity and the description, which the
    user edits and saves here. Two states: viewing (button "Edit") and editing the description
    (button "Save"); Save stores the description and writes the setup to its own file (nothing for
    a setup never saved). The summary is taken afresh at every build. Message thread only. */
class GroupPresetInfoComponent : public juce::Component, public juce::Button::Listener
{
public:
    /** close: what Close (and Cancel while viewing) does; nullptr: the dialog around the panel is
        dismissed, which deletes it. */
    explicit GroupPresetInfoComponent (MainController& controller, std::function<void()> close = nullptr);
    ~GroupPresetInfoComponent() override;

    /** The summary of the active group into the summary editor. */
    void buildSummaryText();

    bool isEditing() const { return descriptionEditor.isVisible(); }

    void buttonClicked (juce::Button* button) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // For tests and the screenshot tool.
    juce::Label& getSummaryLabel() { return summaryLabel; }
    juce::TextButton& getEditButton() { return editButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    juce::TextButton& getCloseButton() { return closeButton; }
    juce::TextEditor& getSummaryEditor() { return summaryEditor; }
    juce::TextEditor& getDescriptionEditor() { return descriptionEditor; }
    juce::Label& getReportLabel() { return reportLabel; }
    juce::ToggleButton& getReportToggle() { return reportToggle; }

private:
    void startEditing();
    void saveDescription();
    void leaveEditing();
    void closePanel();

    /** The controller's latest snapshot, what the panel shows. */
    std::shared_ptr<const ControllerSnapshot> latestSnapshot() const;

    MainController& controller;
    std::function<void()> close;
    juce::Label summaryLabel, reportLabel;
    juce::TextButton editButton, cancelButton, closeButton;
    juce::TextEditor summaryEditor, descriptionEditor;
    juce::ToggleButton reportToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupPresetInfoComponent)
};
