#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>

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

    /** A question's answer: OK or Cancel, and whether anyone gave it. A box that a quit, a close
        or a page that goes closes is answered as Cancel with `closed` set. It converts to `ok`, so
        a continuation for which a close is a Cancel takes a bool. */
    struct Reply
    {
        Reply (bool okay = false, bool closedUnanswered = false) : ok (okay), closed (closedUnanswered) {}
        operator bool() const { return ok; }

        bool ok;
        bool closed; ///< closed unanswered (then never ok)
    };

    /** A file chooser's answer: the file, an empty File when cancelled; `closed` as in Reply. It
        converts to the file, so a continuation for which a close is a Cancel takes a File. */
    struct ChosenFile
    {
        ChosenFile (juce::File chosen = {}, bool closedUnanswered = false)
            : file (std::move (chosen)), closed (closedUnanswered)
        {
        }
        operator juce::File() const { return file; }

        juce::File file;
        bool closed; ///< closed unanswered (then no file)
    };

    /** What a question hands its answer to. */
    using Answer = std::function<void (Reply reply)>;
    /** What a file chooser hands the file to. */
    using Chosen = std::function<void (ChosenFile chosen)>;

    virtual ~PromptService() = default;

    /** A report to the user; returns at once (the dialog stays until dismissed). */
    virtual void inform (Icon icon, const juce::String& title, const juce::String& message) = 0;

    /** A question with OK and Cancel. Returns at once; `answered` runs once on the message thread
        with true for OK, once the box has gone (never inside this call for a window's box). */
    virtual void ask (const juce::String& title, const juce::String& message, const juce::String& okText,
                      const juce::String& cancelText, Answer answered) = 0;

    /** A file to open (save false) or to write (save true), starting in `initial`, filtered by
        patterns such as "*.tyr". Returns at once; `chosen` runs once with the file, or with an empty
        File when the user cancelled. */
    virtual void chooseFile (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                             bool save, Chosen chosen) = 0;

    /** Answers every question and chooser still open as closed (Cancel, no file), the last opened
        first, and closes their boxes: a quit, a close or a page that goes takes no answer later. */
    virtual void cancelOpen() {}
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

    /** Answered at once, inside the call. */
    void ask (const juce::String& title, const juce::String& message, const juce::String&, const juce::String&,
              Answer answered) override
    {
        bool answer = false;
        {
            const juce::ScopedLock sl (lock);
            shown.push_back ({Icon::question, title, message});

            if (!answers.isEmpty())
            {
                answer = answers[0];
                answers.remove (0);
            }
        }

        if (answered != nullptr)
            answered (answer);
    }

    /** Answered at once, inside the call. */
    void chooseFile (const juce::String& title, const juce::File&, const juce::String&, bool, Chosen chosen) override
    {
        juce::File file;
        {
            const juce::ScopedLock sl (lock);
            shown.push_back ({Icon::question, title, {}});

            if (!files.isEmpty())
            {
                file = files.getReference (0);
                files.remove (0);
            }
        }

        if (chosen != nullptr)
            chosen (file);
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
