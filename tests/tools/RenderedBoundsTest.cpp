#include "tools/screenshots/RenderedBounds.h"

#include "app/ui/HelpComponent.h"
#include "app/ui/Language.h"
#include "support/ScriptedPrompts.h"
#include "ui/KorvanLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
/** A panel in the program's look and feel, with the controls a case adds. */
struct Panel : juce::Component
{
    Panel()
    {
        setLookAndFeel (&lookAndFeel);
        setSize (300, 200);
    }
    ~Panel() override { setLookAndFeel (nullptr); }

    KorvanLookAndFeel lookAndFeel{juce::LookAndFeel_V4::getDarkColourScheme()};
};

juce::String offendersOf (juce::Component& c)
{
    juce::StringArray lines;

    for (const auto& o : RenderedBounds::check (c))
        lines.add (o.where + ": " + o.what);

    return lines.joinIntoString ("\n");
}
} // namespace

// Each kind of fault the check exists for is found, and the same controls laid out well pass.
TEST (RenderedBoundsTest, FindsTextCutOffAndControlsOutsideOrOverEachOther)
{
    Panel panel;
    juce::Label label ({}, "Stored settings");
    label.setFont (juce::Font (14.0f));
    juce::TextButton button ("Up-to-date");
    juce::ToggleButton toggle ("Pass Through Mode");
    juce::ComboBox combo;
    combo.addItem ("ATSC A/85 10,000 - 19,000 ft3", 1);
    combo.addItem ("EBU R128", 2);
    combo.setSelectedId (2);
    juce::TextButton outside ("Help"), under ("Store");

    for (auto* c : std::initializer_list<juce::Component*>{&label, &button, &toggle, &combo, &outside, &under})
        panel.addAndMakeVisible (c);

    // Too small: a one-line label narrower than its text at its smallest font, "Up-to-date" in a
    // 56-pixel button, a toggle with no room beside its tick, a combo whose longest item cannot fit,
    // a button reaching past the panel's edge and one lying over another.
    label.setBounds (0, 0, 40, 20);
    button.setBounds (0, 30, 56, 24);
    toggle.setBounds (0, 60, 50, 24);
    combo.setBounds (0, 90, 100, 24);
    outside.setBounds (-2, 120, 150, 32);
    under.setBounds (100, 130, 150, 32);

    const auto found = RenderedBounds::check (panel);
    const auto text = offendersOf (panel);
    EXPECT_EQ (found.size(), 6u) << text;

    for (const char* part :
         {"\"Stored settings\" does not fit", "\"Up-to-date\" does not fit", "\"Pass Through Mode\" does not fit",
          "\"ATSC A/85 10,000 - 19,000 ft3\" does not fit", "lies outside its parent", "lies over"})
        EXPECT_TRUE (text.contains (part)) << part << "\n" << text;

    // Room enough: nothing is found.
    label.setBounds (0, 0, 200, 20);
    button.setBounds (0, 30, 110, 24);
    toggle.setBounds (0, 60, 220, 24);
    combo.setBounds (0, 90, 290, 24);
    combo.resized(); // the font is fitted to the items when the box is laid out
    outside.setBounds (0, 120, 90, 32);
    under.setBounds (100, 160, 150, 32);
    EXPECT_EQ (offendersOf (panel), "");
}

// A text wraps in a label high enough for several lines; a word wider than the label never fits.
TEST (RenderedBoundsTest, WrappingNeedsTheLinesAndEachWordToFit)
{
    const juce::Font font (15.0f);
    const juce::String text = "Click the monitor or subwoofer icon to review or edit results after calibration.";

    EXPECT_TRUE (RenderedBounds::textFits (text, font, {0, 0, 150, 130}, 8));
    EXPECT_FALSE (RenderedBounds::textFits (text, font, {0, 0, 150, 30}, 2)) << "more lines than there is room";
    EXPECT_FALSE (RenderedBounds::textFits (text, font, {0, 0, 300, 20}, 1)) << "one line";
    EXPECT_FALSE (RenderedBounds::textFits ("Übergangsfrequenz", font, {0, 0, 60, 130}, 8)) << "a word wider";
    EXPECT_TRUE (RenderedBounds::textFits ("", font, {0, 0, 0, 0}, 1));
}

// A text is of another language when another table has it and the language's own table neither
// translates to it nor keeps it as it is.
TEST (RenderedBoundsTest, TellsTheTextsOfAnotherLanguage)
{
    const RenderedBounds::LanguageWords::Tables tables{
        {"English", {{"Mute All", "Mute All"}, {"OK", "OK"}, {"Mode", "Mode"}}},
        {"German", {{"Mute All", "Alle stumm"}, {"OK", "OK"}, {"Mode", "Modus"}}},
        {"French", {{"Mute All", "Tout couper"}, {"OK", "OK"}, {"Mode", "Mode"}}}};
    const RenderedBounds::LanguageWords german (tables, "German"), french (tables, "French"),
        english (tables, "English");

    EXPECT_TRUE (german.isForeign ("Mute All"));
    EXPECT_TRUE (german.isForeign ("Tout couper"));
    EXPECT_TRUE (german.isForeign ("Mode")) << "English, and French keeps it";
    EXPECT_FALSE (german.isForeign ("Alle stumm"));
    EXPECT_FALSE (german.isForeign (" Modus "));
    EXPECT_FALSE (german.isForeign ("OK")) << "kept as it is";
    EXPECT_FALSE (german.isForeign ("Control Room")) << "no table's: a name";
    EXPECT_FALSE (french.isForeign ("Mode")) << "kept as it is in French";
    EXPECT_TRUE (english.isForeign ("Alle stumm"));
    EXPECT_FALSE (english.isForeign ("Mute All"));
}

// A page built while another table is in use shows that table's words, and the check finds them;
// built in the language it is measured in, it shows none. A value marked as the device names it
// is left as it is.
TEST (RenderedBoundsTest, FindsAPageBuiltInAnotherLanguage)
{
    const auto german = RenderedBounds::LanguageWords::ofProgram ("German");
    ScriptedPrompts prompts;
    const auto offendersIn = [&german, &prompts] (const juce::String& builtIn)
    {
        EXPECT_TRUE (Utils::ApplyLanguage (builtIn));
        HelpComponent page (prompts);
        page.setSize (HelpComponent::defaultWidth, HelpComponent::defaultHeight);
        juce::StringArray lines;

        for (const auto& o : RenderedBounds::checkLanguage (page, german))
            lines.add (o.where + ": " + o.what);

        return lines;
    };

    EXPECT_TRUE (offendersIn ("German").isEmpty()) << offendersIn ("German").joinIntoString ("\n");
    const auto inEnglish = offendersIn ("");
    EXPECT_TRUE (inEnglish.joinIntoString ("\n").contains ("\"Close\" is not German"))
        << inEnglish.joinIntoString ("\n");

    juce::Label value ({}, "N/A");
    EXPECT_EQ (RenderedBounds::checkLanguage (value, german).size(), 1u);
    value.getProperties().set (RenderedBounds::keptAsItIs, true);
    EXPECT_TRUE (RenderedBounds::checkLanguage (value, german).empty());
    Utils::ApplyLanguage ("");
}
