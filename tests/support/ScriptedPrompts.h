#pragma once

#include "platform/PromptService.h"

#include <deque>

/** Prompts answered from a script: each question takes the next queued answer (false when none is
    left), each file chooser the next queued file, and every question and report is recorded. */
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

    /** Answered at once, inside the call. */
    void ask (const juce::String& title, const juce::String& message, const juce::String& okText,
              const juce::String& cancelText, Answer answered) override
    {
        questions.push_back ({title, message, okText, cancelText});
        auto ok = false;

        if (!answers.empty())
        {
            ok = answers.front();
            answers.pop_front();
        }

        if (answered != nullptr)
            answered (ok);
    }

    /** The next queued file (none when none is left: the chooser was cancelled), at once. */
    void chooseFile (const juce::String& title, const juce::File& initial, const juce::String& patterns, bool save,
                     Chosen chosen) override
    {
        questions.push_back ({title, {}, {}, {}});
        choosers.push_back ({initial, patterns, save});
        juce::File file;

        if (!files.empty())
        {
            file = files.front();
            files.pop_front();
        }

        if (chosen != nullptr)
            chosen (file);
    }

    void chooseFileAnswer (const juce::File& file) { files.push_back (file); }

    struct Chooser
    {
        juce::File initial;
        juce::String patterns;
        bool save = false;
    };

    std::deque<bool> answers;
    std::deque<juce::File> files;
    std::vector<Chooser> choosers;
    std::vector<Asked> questions;
    std::vector<Asked> reports;
    std::vector<Icon> icons;
};
