#pragma once

#include "platform/PromptService.h"

/** The prompts as JUCE dialogs: asynchronous message boxes, the modal OK/Cancel box, the file
    chooser. Message thread only. */
class JucePromptService final : public PromptService
{
public:
    void inform (Icon icon, const juce::String& title, const juce::String& message) override;
    bool ask (const juce::String& title, const juce::String& message, const juce::String& okText,
              const juce::String& cancelText) override;
    juce::File chooseFile (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                           bool save) override;
};
