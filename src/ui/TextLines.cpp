#include "ui/TextLines.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
/** Half a pixel: positions are whole pixels, text widths are not. */
constexpr float tolerance = 0.5f;

enum class Kind
{
    line,
    word
};

/** ICU's iterator of that kind, one per thread, made once. */
icu::BreakIterator* iteratorOf (Kind kind)
{
    thread_local std::unique_ptr<icu::BreakIterator> line, word;
    auto& it = kind == Kind::line ? line : word;

    if (it == nullptr)
    {
        UErrorCode status = U_ZERO_ERROR;
        it.reset (kind == Kind::line ? icu::BreakIterator::createLineInstance (icu::Locale::getRoot(), status)
                                     : icu::BreakIterator::createWordInstance (icu::Locale::getRoot(), status));

        if (U_FAILURE (status))
            it.reset();
    }

    return it.get();
}

/** The positions (in characters) where ICU's iterator of that kind finds a boundary. */
std::vector<int> boundaries (const juce::String& text, Kind kind)
{
    const auto unicode = icu::UnicodeString::fromUTF8 (text.toRawUTF8());
    std::vector<int> found;

    if (auto* it = iteratorOf (kind))
    {
        it->setText (unicode);

        for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next())
            found.push_back (unicode.countChar32 (0, p));
    }

    const int end = text.length();

    if (found.empty() || found.back() != end)
        found.push_back (end);

    return found;
}

bool isHiragana (juce::juce_wchar c)
{
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript (static_cast<UChar32> (c), &status) == USCRIPT_HIRAGANA && c != 0x309b &&
           c != 0x309c; // the voicing marks stand alone
}

/** A character of a katakana word: katakana and the prolonged sound mark, not the middle dot that
    separates the words of a compound. */
bool isOfKatakanaWord (juce::juce_wchar c)
{
    if (c == 0x30fc)
        return true; // "ー"

    UErrorCode status = U_ZERO_ERROR;
    return c != 0x30fb && uscript_getScript (static_cast<UChar32> (c), &status) == USCRIPT_KATAKANA;
}

/** A character of a script written without blanks between words. */
bool isWrittenWithoutBlanks (juce::juce_wchar c)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto script = uscript_getScript (static_cast<UChar32> (c), &status);
    const auto breaking = static_cast<ULineBreak> (u_getIntPropertyValue (static_cast<UChar32> (c), UCHAR_LINE_BREAK));
    return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ||
           breaking == U_LB_IDEOGRAPHIC || breaking == U_LB_CONDITIONAL_JAPANESE_STARTER;
}

float widthOf (const juce::Font& font, const juce::String& line)
{
    return font.getStringWidthFloat (line.trimEnd());
}

/** The end of the longest piece from start to one of the positions that fits; -1 when none does. */
int longestFitting (const juce::String& paragraph, int start, const std::vector<int>& positions, const juce::Font& font,
                    float width)
{
    int best = -1;

    for (const int p : positions)
    {
        if (p <= start)
            continue;

        if (widthOf (font, paragraph.substring (start, p)) > width + tolerance)
            break;

        best = p;
    }

    return best;
}
} // namespace

std::vector<int> TextLines::lastResortBreaks (const juce::String& paragraph)
{
    return boundaries (paragraph, Kind::line);
}

std::vector<int> TextLines::breaks (const juce::String& paragraph)
{
    const auto line = boundaries (paragraph, Kind::line);
    std::vector<int> allowed;

    // Without a character of an unspaced script (the common case) the line rules say it all.
    bool unspaced = false;

    for (auto c = paragraph.getCharPointer(); !c.isEmpty() && !unspaced;)
        unspaced = isWrittenWithoutBlanks (c.getAndAdvance());

    if (!unspaced)
        return line;

    const auto word = boundaries (paragraph, Kind::word);

    for (const int p : line)
    {
        if (p >= paragraph.length())
        {
            allowed.push_back (p);
            continue;
        }

        const auto before = paragraph[p - 1], after = paragraph[p];

        if (isHiragana (after))
            continue; // the phrase before it goes on

        if (isOfKatakanaWord (before) && isOfKatakanaWord (after))
            continue; // a loanword, which the dictionary cuts into pieces that are no words

        if (isWrittenWithoutBlanks (before) && isWrittenWithoutBlanks (after) &&
            !std::binary_search (word.begin(), word.end(), p))
            continue; // inside a word

        allowed.push_back (p);
    }

    return allowed;
}

TextLines::Layout TextLines::layOut (const juce::String& text, const juce::Font& font, float width)
{
    Layout layout;
    juce::StringArray paragraphs;
    paragraphs.addLines (text);

    for (const auto& paragraph : paragraphs)
    {
        // The common case: the paragraph fits on one line.
        if (const auto whole = widthOf (font, paragraph); whole <= width + tolerance)
        {
            layout.lines.add (paragraph.trimEnd());
            layout.widest = std::max (layout.widest, whole);
            continue;
        }

        const auto allowed = breaks (paragraph);
        std::vector<int> lastResort;
        int start = 0;

        while (start < paragraph.length())
        {
            int end = longestFitting (paragraph, start, allowed, font, width);

            if (end < 0)
            {
                // A unit wider than the line: split inside it, as late as the width lets.
                layout.splitInsideAUnit = true;
                const auto unitEnd = *std::upper_bound (allowed.begin(), allowed.end(), start);

                if (lastResort.empty())
                    lastResort = lastResortBreaks (paragraph);

                std::vector<int> inside;

                for (const int p : lastResort)
                    if (p > start && p < unitEnd)
                        inside.push_back (p);

                for (int p = start + 1; p <= unitEnd; ++p)
                    inside.push_back (p); // any character, when the rules give nothing that fits

                std::sort (inside.begin(), inside.end());
                end = longestFitting (paragraph, start, inside, font, width);

                if (end < 0)
                    end = start + 1; // not even one character fits: it stands alone
            }

            const auto piece = paragraph.substring (start, end).trimEnd();
            layout.lines.add (piece);
            layout.widest = std::max (layout.widest, widthOf (font, piece));
            start = end;

            while (start < paragraph.length() && juce::CharacterFunctions::isWhitespace (paragraph[start]))
                ++start;
        }
    }

    return layout;
}

int TextLines::heightOf (const juce::String& text, const juce::Font& font, float width)
{
    return (int)std::ceil (font.getHeight() * (float)layOut (text, font, width).lines.size());
}

int TextLines::heightOf (const juce::Label& label, int width)
{
    const auto border = label.getBorderSize();
    // At the font the label's look and feel draws it in.
    const auto font = label.getLookAndFeel().getLabelFont (const_cast<juce::Label&> (label));
    return heightOf (label.getText(), font, (float)(width - border.getLeftAndRight())) + border.getTopAndBottom();
}

void TextLines::draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                      juce::Justification justification)
{
    // An area one line high keeps each paragraph on its line: wrapped, it would lie outside.
    const auto lineHeight = font.getHeight();
    const auto layout =
        area.getHeight() < 2.0f * lineHeight ? layOut (text, font, 1.0e6f) : layOut (text, font, area.getWidth());
    const auto blockHeight = lineHeight * (float)layout.lines.size();
    auto top = area.getY();

    if (justification.testFlags (juce::Justification::verticallyCentred))
        top += (area.getHeight() - blockHeight) * 0.5f;
    else if (justification.testFlags (juce::Justification::bottom))
        top += area.getHeight() - blockHeight;

    const auto horizontal = justification.getOnlyHorizontalFlags();
    auto x = area.getX();
    auto placement = juce::Justification::left;

    if (horizontal & juce::Justification::horizontallyCentred)
    {
        x = area.getCentreX();
        placement = juce::Justification::horizontallyCentred;
    }
    else if (horizontal & juce::Justification::right)
    {
        x = area.getRight();
        placement = juce::Justification::right;
    }

    g.setFont (font);

    for (int i = 0; i < layout.lines.size(); ++i)
        g.drawSingleLineText (layout.lines[i], juce::roundToInt (x),
                              juce::roundToInt (top + lineHeight * (float)i + font.getAscent()), placement);
}
