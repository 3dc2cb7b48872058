/*
 * Cuts each text into runs, has each run's face measure it and place its glyphs, and adds the runs
 * up in text order. A glyph placed by the Latin face gets a marker bit in its number, and the
 * outline and edge table methods read that bit through faceOf to pick the face to ask. Glyph
 * numbers given out here therefore have meaning only for this typeface.
 */
#include "ui/MixedScriptTypeface.h"

namespace
{
/** Marks a glyph number as the Latin face's: the faces' own numbers stay far below it. */
constexpr int latinGlyphFlag = 0x40000000;
} // namespace

// Neither face may be null. The base class is built before the members, so scriptFace can still be
// read there although it is moved from afterwards.
MixedScriptTypeface::MixedScriptTypeface (juce::Typeface::Ptr scriptFace, juce::Typeface::Ptr latinFace)
    : juce::Typeface (scriptFace->getName(), scriptFace->getStyle()), script (std::move (scriptFace)),
      latin (std::move (latinFace))
{
}

bool MixedScriptTypeface::isLatinCharacter (juce::juce_wchar c) noexcept
{
    // By this test é (U+00E9) is Latin, while Greek alpha (U+03B1) and the euro sign (U+20AC) go
    // to the script face.
    return c < 0x370 || (c >= 0x2000 && c < 0x2070) || c == 0x2212;
}

float MixedScriptTypeface::getAscent() const
{
    return script->getAscent();
}

float MixedScriptTypeface::getDescent() const
{
    return script->getDescent();
}

float MixedScriptTypeface::getHeightToPointsFactor() const
{
    return script->getHeightToPointsFactor();
}

bool MixedScriptTypeface::isHinted() const
{
    return script->isHinted();
}

std::vector<std::pair<juce::String, bool>> MixedScriptTypeface::runsOf (const juce::String& text)
{
    std::vector<std::pair<juce::String, bool>> runs;
    auto start = text.getCharPointer();

    while (!start.isEmpty())
    {
        const bool isLatin = isLatinCharacter (*start);
        auto end = start;

        // The first character always matches itself, so end moves on at least once and the outer
        // loop finishes.
        while (!end.isEmpty() && isLatinCharacter (*end) == isLatin)
            ++end;

        runs.emplace_back (juce::String (start, end), isLatin);
        start = end;
    }

    return runs;
}

float MixedScriptTypeface::getStringWidth (const juce::String& text)
{
    float width = 0.0f;

    for (const auto& [run, isLatin] : runsOf (text))
        width += (isLatin ? latin : script)->getStringWidth (run);

    return width;
}

void MixedScriptTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs,
                                             juce::Array<float>& xOffsets)
{
    xOffsets.add (0.0f);
    float x = 0.0f;

    for (const auto& [run, isLatin] : runsOf (text))
    {
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        (isLatin ? latin : script)->getGlyphPositions (run, runGlyphs, runOffsets);

        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add (isLatin ? (runGlyphs[i] | latinGlyphFlag) : runGlyphs[i]);
            // Skips the run's own leading offset and shifts the others by x: runs with offsets 0,
            // 5, 9 and 0, 7 give 0, 5, 9, 16.
            xOffsets.add (x + runOffsets[i + 1]);
        }

        x += runOffsets.isEmpty() ? 0.0f : runOffsets.getLast();
    }
}

std::pair<juce::Typeface*, int> MixedScriptTypeface::faceOf (int glyphNumber) const
{
    // Latin glyph 36 travels as 0x40000024 and becomes 36 again here.
    if ((glyphNumber & latinGlyphFlag) != 0)
        return {latin.get(), glyphNumber & ~latinGlyphFlag};

    return {script.get(), glyphNumber};
}

bool MixedScriptTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    const auto [face, glyph] = faceOf (glyphNumber);
    return face->getOutlineForGlyph (glyph, path);
}

juce::EdgeTable* MixedScriptTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                            float fontHeight)
{
    const auto [face, glyph] = faceOf (glyphNumber);
    return face->getEdgeTableForGlyph (glyph, transform, fontHeight);
}
