#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the acoustic editor, its filter rows and the presets dialog share in their controls. */
namespace EditorControls
{
constexpr float labelFontHeight = 15.0f;

/** A label in the 15-point plain font, not editable, black editor text on a transparent
    background. */
inline void setUpLabel (juce::Label& label, const juce::String& text,
                        juce::Justification justification = juce::Justification::centredLeft)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (labelFontHeight, juce::Font::plain));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
}

/** Deletes the window that holds the component once the click handler that asked has returned. */
inline void deleteWindowLater (juce::Component& content)
{
    if (auto* window = content.findParentComponentOfClass<juce::DocumentWindow>())
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::DocumentWindow> (window)]
                                         { delete safe.getComponent(); });
}
} // namespace EditorControls
