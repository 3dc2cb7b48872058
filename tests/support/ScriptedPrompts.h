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

    /** The next queued file (none when none is left: the chooser was cancelled). */
    juce::File chooseFile (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                           bool save) override
    {
        questions.push_back ({title, {}, {}, {}});
        choosers.push_back ({initial, patterns, save});

        if (files.empty())
            return {};

        const auto file = files.front();
        files.pop_front();
        return file;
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
