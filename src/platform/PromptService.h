#pragma once

#include <juce_core/juce_core.h>

/** The questions and reports the program puts to the user. The window program shows JUCE alert
    boxes; tests script the answers. Callers pass texts already translated. */
class PromptService
{
public:
    enum class Icon
    {
        info,
        warning,
        question
    };

    virtual ~PromptService() = default;

    /** Shows a report without waiting for it to be read. */
    virtual void inform (Icon icon, const juce::String& title, const juce::String& message) = 0;

    /** Asks a question with two buttons and waits for the answer: true for the first button. */
    virtual bool askOkCancel (const juce::String& title, const juce::String& message, const juce::String& okText,
                              const juce::String& cancelText) = 0;
};
