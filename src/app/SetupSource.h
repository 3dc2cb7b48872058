#pragma once

#include <juce_core/juce_core.h>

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

    /** Reads the template setup; false when it could not be read. */
    virtual bool importTemplateSetup() = 0;

    /** Reads the last used setup again, dropping what was not saved. */
    virtual void loadLastUsedSetup() = 0;

    virtual State getState() const = 0;
};
