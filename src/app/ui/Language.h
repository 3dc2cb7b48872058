#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Utils
{
/** Sets the translation table of the language named by the user setting "language" (its English
    name). Only English exists yet: every text stays as it is written. */
void ApplyLanguage (juce::PropertiesFile* userSettings);
} // namespace Utils
