/*
 * Turns the optimiser's progress file into a status line and, where possible, a bar position.
 * read() fetches the bytes within the size limit and readText() interprets them; a file that
 * cannot be read or parsed gives the waiting text and leaves the bar alone.
 */
#include "calibration/WooferSystemProgressFile.h"

#include "devices/results/ResultJson.h"
#include "platform/BoundedFileRead.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr double percent = 100.0;

juce::String initializing()
{
    return TRANS ("Initializing...");
}

/** The value's text as a finite number; nothing for text that is not wholly one number. */
std::optional<double> finiteNumberIn (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    const std::string utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);

    // The number must use up the whole text, so "45abc" is refused. "nan" and "1e999", which
    // overflows to infinity, are refused as not finite.
    if (end != utf8.c_str() + utf8.size() || !std::isfinite (value))
        return std::nullopt;

    return value;
}
} // namespace

WooferSystemProgressFile::Readout WooferSystemProgressFile::readText (const juce::String& text)
{
    Readout readout{initializing(), std::nullopt};

    juce::var root;
    if (ResultJson::parse (text, root).failed() || !ResultJson::isObject (root) || root.isArray())
        return readout;

    const auto currentStep = root.getProperty ("CurrentStep", {}).toString();
    if (currentStep.isEmpty())
        return readout;

    // Only the current step is required; a missing total or name leaves its place blank, as in
    // "Step  3/ : ".
    readout.status = TRANS ("Step  ") + currentStep + "/" + root.getProperty ("TotalSteps", {}).toString() + " : " +
                     root.getProperty ("StepString", {}).toString();

    const auto stepPercent = root.getProperty ("StepPercent", {});
    const auto value = stepPercent.isVoid() ? std::optional<double> (0.0) : finiteNumberIn (stepPercent.toString());

    // A text of "45" gives 0.45, "130" is held at 1.0 and "-5" at 0.0.
    if (value.has_value())
        readout.progress = juce::jlimit (0.0, 1.0, *value / percent);

    return readout;
}

WooferSystemProgressFile::Readout WooferSystemProgressFile::read (const juce::File& calibrationFolder)
{
    const auto file = calibrationFolder.getChildFile (fileName);

    juce::MemoryBlock bytes;

    if (BoundedFileRead::readFile (file, static_cast<size_t> (maxFileBytes), bytes) != BoundedFileRead::Outcome::ok)
        return {initializing(), std::nullopt};

    return readText (juce::MemoryInputStream (bytes, false).readEntireStreamAsString());
}
