#pragma once

#include "platform/PromptService.h"

/** The program's prompts as JUCE alert boxes: reports asynchronous, questions modal. */
class AlertPromptService final : public PromptService
{
public:
    void inform (Icon icon, const juce::String& title, const juce::String& message) override;
    bool askOkCancel (const juce::String& title, const juce::String& message, const juce::String& okText,
                      const juce::String& cancelText) override;
};
