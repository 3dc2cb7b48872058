/*
 * Reads the two toast settings strictly and decides for each notification whether the panel opens.
 * readSettings starts from the defaults and replaces one only with a whole number it can use;
 * shouldOpen goes through its refusals and stores the level only after passing them all.
 */
#include "app/ToastOpenRule.h"

#include <optional>

namespace
{
/** The setting as a whole number, or nothing when it is missing or not one. */
std::optional<juce::int64> wholeNumber (const juce::PropertySet& settings, const juce::String& key)
{
    // "-5" is read; "+3", "2.5" and "abc" are not. The length limit also keeps the value well
    // inside 64 bits.
    const auto text = settings.getValue (key).trim();
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
    constexpr int longestNumber = 12; // beyond any value the settings take; longer texts are not read

    if (digits.isEmpty() || digits.length() > longestNumber || !digits.containsOnly ("0123456789"))
        return std::nullopt;

    return text.getLargeIntValue();
}
} // namespace

ToastOpenRule::Settings ToastOpenRule::readSettings (const juce::PropertySet& userSettings)
{
    Settings settings;
    const auto delay = wholeNumber (userSettings, "toastPanelDelay_s");

    // 0 becomes 2 and 9 becomes 5, while a negative number leaves the default, never.
    if (delay.has_value() && *delay >= 0)
        settings.delaySeconds = static_cast<int> (juce::jlimit<juce::int64> (shortestSeconds, longestSeconds, *delay));

    const auto location = wholeNumber (userSettings, "toastPanelLocation");

    // Not clamped like the delay: 9 falls back to 0, not to 8.
    if (location.has_value() && *location >= 0 && *location <= lastLocation)
        settings.location = static_cast<int> (*location);

    return settings;
}

bool ToastOpenRule::shouldOpen (const Settings& settings, bool uiHidden, ForegroundWindow::Owner foreground,
                                float level, bool volumeNotification)
{
    if (settings.isNever())
        return false;

    if (!uiHidden && foreground != ForegroundWindow::Owner::otherProcess)
        return false;

    if (volumeNotification && level == lastLevel)
        return false;

    // Reached only when the panel opens, so a level change refused above still counts as new
    // later. Other notifications skip the comparison but store their level too.
    lastLevel = level;
    return true;
}
