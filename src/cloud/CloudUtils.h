#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The cloud helpers the controller and the menus use. The requests come with the cloud clients;
    until then the checks answer "" as a failed request does. */
namespace Utils
{
/** Stores an empty "LoginID"; true when it reads back "". */
bool Logout (juce::PropertiesFile& userSettings);

/** "yes", "no", or "" without an answer (always "" for now). */
juce::String CheckForNewVersion();

/** "Full", "NotFull", or "" without an answer (always "" for now). */
juce::String CheckUserSpace (const juce::String& setupName);
} // namespace Utils
