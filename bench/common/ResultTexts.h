#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The calibration results the benchmarks read and import. */
namespace ResultTexts
{
/** One device's RoomFit object with 16 filters: a low shelf, a high shelf and fourteen notches
    from -4.5 dB up to +5.25 dB (the last seven boost). */
inline juce::String roomFitObjectText()
{
    constexpr int filters = 16;
    juce::String text = R"({"uid": "A1B2C3", "delayrel": 0.0042, "levelcorrdb": 2.5, "filter": {"sos": [)";

    for (int i = 0; i < filters; ++i)
    {
        const char* type = i == 0 ? "LPS" : (i == 1 ? "HPS" : "NOTCH");
        text << (i > 0 ? ", " : "") << R"({"type": ")" << type << R"(", "fc": )" << 40.0 + 37.5 * i << R"(, "g": )"
             << -6.0 + 0.75 * i << R"(, "q": )" << 1.0 + 0.25 * i << "}";
    }

    return text + "]}}";
}

/** An optimiser result text of 47 lines: model, time of flight, level, 12 notches, 4 shelves. */
inline std::string optimiserText()
{
    std::string text = "[Model] 8351B\r\n[Time_of_Flight_s] 0,0042\r\n[Level_dB] -2.5\r\n";

    for (int n = 1; n <= 12; ++n)
        text += "[Notch_" + std::to_string (n) + "_Frequency_Hz] 125.5\r\n[Notch_" + std::to_string (n) +
                "_Gain_dB] -3.25\r\n[Notch_" + std::to_string (n) + "_Q] 4.5\r\n";

    for (int n = 1; n <= 4; ++n)
        text += "[Shelf_" + std::to_string (n) + "_Frequency_Hz] 6000\r\n[Shelf_" + std::to_string (n) +
                "_Gain_dB] -1.5\r\n";

    return text;
}
} // namespace ResultTexts
