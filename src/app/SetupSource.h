#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What the main window needs of the controller to choose its pages: whether a setup is open,
    the template setup, and reading the last used setup again. The controller implements it. */
class SetupSource
{
public:
    /** A summary of the open setup for the views. */
    struct State
    {
        bool loaded = false;
        juce::String name;
        int devices = 0;
        int onlineDevices = 0;
        int groups = 0;
    };

    virtual ~SetupSource() = default;

    /** True when the open setup holds at least one group. */
    virtual bool isSetupLoaded() const = 0;

    /** True when the template setup file exists. */
    virtual bool templateExists() const = 0;

    /** Reads the template setup; `done` is told on the message thread whether it was read (not
        during a quit). The files may lie on a share: the caller does not wait. */
    virtual void importTemplateSetup (std::function<void (bool imported)> done) = 0;

    /** Reads the last used setup again, dropping what was not saved; `done` on the message thread
        once the read has come back (not during a quit). */
    virtual void loadLastUsedSetup (std::function<void()> done) = 0;

    /** Runs `then` on the message thread once the start's read of the last used setup has come
        back (at once when it has): isSetupLoaded tells its outcome from then on. */
    virtual void whenSetupRead (std::function<void()> then) = 0;

    virtual State getState() const = 0;
};
