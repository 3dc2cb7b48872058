#pragma once

#include "platform/PromptService.h"

/** The prompts as JUCE dialogs, all asynchronous (no nested message loop): the message boxes, the
    OK/Cancel box and the file chooser, each modal over the windows, each listed in OpenBoxes until
    answered. Message thread only. */
class JucePromptService final : public PromptService
{
public:
    void inform (Icon icon, const juce::String& title, const juce::String& message) override;
    void ask (const juce::String& title, const juce::String& message, const juce::String& okText,
              const juce::String& cancelText, Answer answered) override;
    void chooseFile (const juce::String& title, const juce::File& initial, const juce::String& patterns, bool save,
                     Chosen chosen) override;

    /** Closes every open box (OpenBoxes::closeAll): the questions and choosers, answered as closed, and
        the dialogs and panels with them. */
    void cancelOpen() override;
};
