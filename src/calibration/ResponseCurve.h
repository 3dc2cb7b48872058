#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** One point of a response curve: frequency in Hz (x) and gain in dB (y). */
struct CurvePoint
{
    float x = 0.0f;
    float y = 0.0f;
};

/** One curve of the frequency-response graph: its legend name, its colour (ARGB) and its points
    in the order they were appended. */
struct ResponseCurve
{
    juce::String name;
    uint32_t colour = 0;
    std::vector<CurvePoint> points;

    void append (float x, float y) { points.push_back ({x, y}); }
    void clear() { points.clear(); }
};
