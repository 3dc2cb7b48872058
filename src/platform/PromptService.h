#pragma once

#include <juce_core/juce_core.h>

/** Every modal question, alert and file chooser the program shows. The window program uses JUCE's
    dialogs; tests and the command-line tools use the scripted side. Titles, messages and button
    texts are given already translated. */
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

    /** A report to the user; returns at once (the dialog stays until dismissed). */
    virtual void inform (Icon icon, const juce::String& title, const juce::String& message) = 0;

    /** A question with OK and Cancel; true for OK. Blocks until answered. */
    virtual bool ask (const juce::String& title, const juce::String& message, const juce::String& okText,
                      const juce::String& cancelText) = 0;

    /** A file to open (save false) or to write (save true), starting in `initial`, filtered by
        patterns such as "*.tyr"; an empty File when the user cancelled. */
    virtual juce::File chooseFile (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                                   bool save) = 0;
};

/** Answers from a script and keeps what was shown. With the script used up, questions are
    cancelled and no file is chosen. */
class ScriptedPromptService final : public PromptService
{
public:
    struct Shown
    {
        Icon icon = Icon::info;
        juce::String title, message;
    };

    void inform (Icon icon, const juce::String& title, const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        shown.push_back ({icon, title, message});
    }

    bool ask (const juce::String& title, const juce::String& message, const juce::String&, const juce::String&) override
    {
        const juce::ScopedLock sl (lock);
        shown.push_back ({Icon::question, title, message});

        if (answers.isEmpty())
            return false;

        const bool answer = answers[0];
        answers.remove (0);
        return answer;
    }

    juce::File chooseFile (const juce::String& title, const juce::File&, const juce::String&, bool) override
    {
        const juce::ScopedLock sl (lock);
        shown.push_back ({Icon::question, title, {}});

        if (files.isEmpty())
            return {};

        const auto file = files.getReference (0);
        files.remove (0);
        return file;
    }

    void queueAnswer (bool ok)
    {
        const juce::ScopedLock sl (lock);
        answers.add (ok);
    }

    void queueFile (const juce::File& file)
    {
        const juce::ScopedLock sl (lock);
        files.add (file);
    }

    std::vector<Shown> getShown() const
    {
        const juce::ScopedLock sl (lock);
        return shown;
    }

private:
    juce::CriticalSection lock;
    juce::Array<bool> answers;
    juce::Array<juce::File> files;
    std::vector<Shown> shown;
};
