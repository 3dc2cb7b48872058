#include "ui/TextLines.h"

#include <gtest/gtest.h>

namespace
{
const juce::String japanese = juce::String::fromUTF8 (
    "Korvan Community アカウントでログインしてください。パスワードを忘れた場合や新しいアカウントを作成する場合は、"
    "下のアドレスをクリックしてください。");
const juce::String chinese =
    juce::String::fromUTF8 ("请使用您的 Korvan 社区账户登录。如果您忘记了密码，请点击下面的地址。");

/** Characters that never start a line (closing marks, small kana, the prolonged sound mark) and, in
    Japanese, hiragana, which belongs to the phrase before it. */
bool mayStartALine (juce::juce_wchar c)
{
    const auto closing = juce::String::fromUTF8 ("。、，．」』）】ーぁぃぅぇぉっゃゅょァィゥェォッャュョ");
    const bool hiragana = c >= 0x3041 && c <= 0x309f;
    return !closing.containsChar (c) && !hiragana;
}

juce::String joined (const juce::StringArray& lines)
{
    return lines.joinIntoString ("|");
}
} // namespace

// Japanese and Chinese lines end between words and phrases, never before a closing mark or (in
// Japanese) a hiragana; every width from a few characters up lays the text out so.
TEST (TextLinesTest, UnspacedScriptsBreakBetweenPhrasesAndHonourKinsoku)
{
    const juce::Font font ("IPAGothic", 15.0f, juce::Font::plain);

    for (const auto& text : {japanese, chinese})
        for (float width = 180.0f; width <= 600.0f; width += 20.0f)
        {
            const auto layout = TextLines::layOut (text, font, width);
            EXPECT_FALSE (layout.splitInsideAUnit) << width << ": " << joined (layout.lines);
            EXPECT_LE (layout.widest, width + 0.5f);
            EXPECT_EQ (layout.lines.joinIntoString ("").removeCharacters (" "), text.removeCharacters (" "))
                << "nothing lost";

            for (int i = 1; i < layout.lines.size(); ++i)
                EXPECT_TRUE (mayStartALine (layout.lines[i][0])) << width << ": " << joined (layout.lines);
        }

    // The sentence the login page shows: "ください。" is never split.
    for (float width = 180.0f; width <= 600.0f; width += 20.0f)
        for (const auto& line : TextLines::layOut (japanese, font, width).lines)
            EXPECT_FALSE (line.endsWith (juce::String::fromUTF8 ("くださ"))) << width;
}

// A katakana loanword is one unit: the dictionary cuts "キャリブレーション" and "アイコン" where they
// are no words, and a line never ends inside one while the word (with the particle that follows
// it) fits the width.
TEST (TextLinesTest, AKatakanaWordIsNeverBrokenWhileItFits)
{
    const juce::Font font ("IPAGothic", 15.0f, juce::Font::plain);
    struct Case
    {
        const char* text;
        const char* word;    // the katakana word it holds
        const char* longest; // the longest piece no line may end inside
    };

    for (const auto& c :
         {Case{"未キャリブレーション", "キャリブレーション", "キャリブレーション"},
          Case{"アイコンを表示する", "アイコン", "アイコンを"},
          Case{"ウーファーエクステンションの設定", "ウーファーエクステンション", "ウーファーエクステンションの"}})
    {
        const auto text = juce::String::fromUTF8 (c.text), word = juce::String::fromUTF8 (c.word);
        const float narrowest = font.getStringWidthFloat (juce::String::fromUTF8 (c.longest)) + 1.0f;

        // Every width at which the text takes more than one line.
        for (float width = narrowest; width < font.getStringWidthFloat (text); width += 2.0f)
        {
            const auto layout = TextLines::layOut (text, font, width);
            const auto lines = joined (layout.lines);
            EXPECT_FALSE (layout.splitInsideAUnit) << width << ": " << lines;
            EXPECT_TRUE (lines.contains (word)) << width << ": " << lines;
        }
    }
}

// European text ends its lines after blanks and hyphens; a word wider than the line is split, and
// said to be.
TEST (TextLinesTest, EuropeanTextBreaksAfterBlanksAndHyphens)
{
    const juce::Font font (15.0f);
    const juce::String text ("Bitte melden Sie sich mit Ihrem Korvan-Community-Konto an.");

    const auto wide = TextLines::layOut (text, font, 1000.0f);
    EXPECT_EQ (joined (wide.lines), text) << "one line when it fits";

    const auto narrow = TextLines::layOut (text, font, font.getStringWidthFloat ("Ihrem Korvan-") + 1.0f);
    EXPECT_FALSE (narrow.splitInsideAUnit);

    EXPECT_GT (narrow.lines.size(), 2);
    juce::String again;

    for (const auto& line : narrow.lines)
        again << line << (line.endsWith ("-") ? "" : " "); // each line ended at a blank or after a hyphen

    EXPECT_EQ (again.trimEnd(), text) << joined (narrow.lines);

    const auto word = juce::String::fromUTF8 ("Übergangsfrequenz");
    const auto tooNarrow = TextLines::layOut (word, font, 60.0f);
    EXPECT_TRUE (tooNarrow.splitInsideAUnit);
    EXPECT_EQ (tooNarrow.lines.joinIntoString (""), word);

    EXPECT_EQ (joined (TextLines::layOut ("first\nsecond", font, 1000.0f).lines), "first|second");
}
