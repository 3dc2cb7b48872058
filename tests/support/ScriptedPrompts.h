#pragma once

#include "platform/PromptService.h"

#include <deque>

/** Prompts answered from a script: each question takes the next queued answer (false when none is
    left) and every question and report is recorded. */
class ScriptedPrompts final : public PromptService
{
public:
    struct Asked
    {
        juce::String title, message, okText, cancelText;
    };

    void answer (bool ok) { answers.push_back (ok); }

    void inform (Icon icon, const juce::String& title, const juce::String& message) override
    {
        reports.push_back ({title, message, {}, {}});
        icons.push_back (icon);
    }

    bool ask (const juce::String& title, const juce::String& message, const juce::String& okText,
              const juce::String& cancelText) override
    {
        questions.push_back ({title, message, okText, cancelText});

        if (answers.empty())
            return false;

        const auto ok = answers.front();
        answers.pop_front();
        return ok;
    }

    juce::File chooseFile (const juce::String& title, const juce::File&, const juce::String&, bool) override
    {
        questions.push_back ({title, {}, {}, {}});
        return {};
    }

    std::deque<bool> answers;
    std::vector<Asked> questions;
    std::vector<Asked> reports;
    std::vector<Icon> icons;
};
