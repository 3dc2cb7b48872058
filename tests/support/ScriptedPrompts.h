#pragma once

#include "platform/PromptService.h"

#include <deque>

/** Prompts answered from a script: each question takes the next queued answer (false when none is
    left), each file chooser the next queued file, and every question and report is recorded. With
    holdAnswers() a question is answered later instead, when the test releases it, as a window's
    box answers from the message loop after the asker may have gone. */
class ScriptedPrompts final : public PromptService
{
public:
    struct Asked
    {
        juce::String title, message, okText, cancelText;
    };

    void answer (bool ok) { answers.push_back (ok); }

    /** From now on every question waits for release() instead of being answered inside ask(). */
    void holdAnswers() { holding = true; }

    /** Answers the oldest held question; false when none waits. */
    bool release (bool ok)
    {
        if (held.empty())
            return false;

        auto answered = std::move (held.front());
        held.pop_front();

        if (answered != nullptr)
            answered (ok);

        return true;
    }

    void inform (Icon icon, const juce::String& title, const juce::String& message) override
    {
        reports.push_back ({title, message, {}, {}});
        icons.push_back (icon);
    }

    /** Answered at once, inside the call, unless answers are held. */
    void ask (const juce::String& title, const juce::String& message, const juce::String& okText,
              const juce::String& cancelText, Answer answered) override
    {
        questions.push_back ({title, message, okText, cancelText});

        if (holding)
        {
            held.push_back (std::move (answered));
            return;
        }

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
    bool holding = false;
    std::deque<Answer> held;
    std::deque<juce::File> files;
    std::vector<Chooser> choosers;
    std::vector<Asked> questions;
    std::vector<Asked> reports;
    std::vector<Icon> icons;
};
