#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Text laid out in lines where its language lets a line end, at its own font: never squeezed,
    made smaller or cut short to fit. Every text the look and feel draws in more than one line is
    laid out here, and the rendered-bounds check measures with the same lines.

    A line may end (breaks):
    - in European text after a blank or a hyphen, as Unicode's line breaking rules (UAX #14) say;
    - in Chinese and Japanese text, which has no blanks, between two words (ICU's dictionary), as
      those rules allow: never before a closing mark ("。", "、", "」", "）"), a small kana ("っ",
      "ゃ") or the prolonged sound mark "ー", nor after an opening mark (kinsoku shori);
    - in Japanese never before a hiragana, which belongs to the phrase before it (the endings of
      words and the particles), so that a line never starts with "い。" or "を"; nor inside a run of
      katakana, a loanword that the dictionary cuts ("キャリブ / レーション").
    Only a unit wider than the whole width (a long word) is split inside, where the rules of UAX #14
    alone allow, else between any two characters. */
class TextLines
{
public:
    /** The character positions (indices into the text) at which a line may end, ascending; the
        text's end is the last. */
    static std::vector<int> breaks (const juce::String& paragraph);

    /** Where UAX #14 alone lets a line end: used inside a unit too wide for its line. */
    static std::vector<int> lastResortBreaks (const juce::String& paragraph);

    struct Layout
    {
        juce::StringArray lines;
        float widest = 0.0f;           ///< the widest line's width at the font
        bool splitInsideAUnit = false; ///< a unit was wider than the width and was split inside
    };

    /** The text's lines at the font within the width: each as long as fits and ending where a line
        may end; a line end in the text starts a new line; blanks at the end of a line are dropped. */
    static Layout layOut (const juce::String& text, const juce::Font& font, float width);

    /** The height the text's lines take at the font within the width (whole pixels). */
    static int heightOf (const juce::String& text, const juce::Font& font, float width);

    /** The height a label of that width needs for its text at its font, its border included. */
    static int heightOf (const juce::Label& label, int width);

    /** Draws the text's lines at the font in the area: each line placed horizontally as the
        justification says, the lines together vertically; an area less than two lines high keeps
        each paragraph on one line. A line wider than the area is drawn whole (the rendered-bounds
        check finds it); nothing is squeezed, shrunk or given an ellipsis. */
    static void draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                      juce::Justification justification);
};
