#include "tools/screenshots/RenderedBounds.h"

#include "app/ui/HelpComponent.h"
#include "app/ui/Language.h"
#include "support/ScriptedPrompts.h"
#include "ui/KorvanLookAndFeel.h"
#include "ui/PaintedTexts.h"
#include "ui/TextRoom.h"
#include "ui/WindowWrapper.h"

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

/** A drawing that paints one caption in a box of its own. */
struct Captioned : juce::Component, PaintedTexts
{
    std::vector<Text> getPaintedTexts() const override { return {caption}; }
    Text caption{"Listening position", juce::Font (15.0f), {10.0f, 10.0f, 200.0f, 18.0f}, juce::Justification::centred};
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
    combo.setBounds (0, 90, 120, 24);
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
    outside.setBounds (0, 120, 90, 32);
    under.setBounds (100, 160, 150, 32);
    EXPECT_EQ (offendersOf (panel), "");
}

// A control drawn in a font smaller than its look and feel's for its size, or squeezed, was made
// to fit: the check finds it, however well its text then fits.
TEST (RenderedBoundsTest, FindsAFontMadeSmallerOrSqueezedToFit)
{
    struct Shrinking : KorvanLookAndFeel
    {
        Shrinking() : KorvanLookAndFeel (juce::LookAndFeel_V4::getDarkColourScheme()) {}
        juce::Font getTextButtonFont (juce::TextButton&, int) override { return juce::Font (11.0f); }
        juce::Font getComboBoxFont (juce::ComboBox&) override { return juce::Font (11.0f); }
    } shrinking;

    Panel panel;
    juce::TextButton button ("Store");
    juce::ComboBox combo;
    combo.addItem ("EBU R128", 1);
    combo.setSelectedId (1);
    juce::Label label ({}, "Stored settings");
    label.setFont (juce::Font (14.0f).withHorizontalScale (0.7f));

    for (auto* c : std::initializer_list<juce::Component*>{&button, &combo, &label})
        panel.addAndMakeVisible (c);

    button.setBounds (0, 0, 150, 32);
    combo.setBounds (0, 40, 150, 24);
    label.setBounds (0, 70, 200, 20);
    const auto whole = RenderedBounds::check (panel);
    ASSERT_EQ (whole.size(), 1u) << offendersOf (panel) << "\nthe look and feel's own fonts are whole";
    EXPECT_EQ (whole[0].what, "text \"Stored settings\" is squeezed to 70 %");

    panel.setLookAndFeel (&shrinking);
    combo.resized(); // the box's label takes its font when the box is laid out
    const auto text = offendersOf (panel);

    for (const char* part : {"juce::TextButton \"Store\": font made smaller to fit: 11.0 px for 16.0 px",
                             "juce::ComboBox \"EBU R128\": font made smaller to fit: 11.0 px for 16.0 px",
                             "\"Stored settings\" is squeezed to 70 %"})
        EXPECT_TRUE (text.contains (part)) << part << "\n" << text;

    panel.setLookAndFeel (&panel.lookAndFeel);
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

// A control given the width TextRoom says its texts need shows them whole at its own font; a pixel
// less, and the check finds it cut off. A label one line high needs its whole text on the line.
TEST (RenderedBoundsTest, TheRoomTextRoomGivesIsWhatTheTextsNeed)
{
    Panel panel;
    juce::TextButton button ("Anordnung zurücksetzen");
    juce::ComboBox combo;
    combo.addItem ("Kontinuierliche Richtwirkung", 1);
    combo.addItem ("Komplementär", 2);
    combo.setSelectedId (2);
    juce::ToggleButton toggle ("Pink (500-2000 Hz)");
    juce::Label label ({}, "Subwoofer-Gruppen-ID");
    label.setFont (juce::Font (15.0f));

    const std::pair<juce::Component*, int> controls[] = {{&button, 32}, {&combo, 24}, {&toggle, 24}, {&label, 22}};

    for (const auto& [control, height] : controls)
    {
        panel.addAndMakeVisible (control);
        const int width = TextRoom::widest ({control}, 0, height);
        ASSERT_EQ (control->getHeight(), height) << "a control not laid out takes the height given";
        panel.setSize (width + 10, height + 10);

        control->setBounds (0, 0, width, height);
        EXPECT_EQ (offendersOf (panel), "") << control->getName();

        control->setBounds (0, 0, width - 1, height);
        EXPECT_NE (offendersOf (panel), "") << "a pixel less is too little";

        panel.removeChildComponent (control);
    }
}

// The texts a drawing paints itself are measured in their boxes as a label's text in its area: a
// word too long for its box, a text needing more lines than the box holds or a box beyond the
// drawing is found, and so is a painted text of another language.
TEST (RenderedBoundsTest, FindsAPaintedTextThatDoesNotFitItsBox)
{
    Panel panel;
    Captioned drawing;
    panel.addAndMakeVisible (drawing);
    drawing.setBounds (0, 0, 240, 60);
    EXPECT_EQ (offendersOf (panel), "") << "one line in a box of 200";

    struct Case
    {
        const char* text;
        juce::Rectangle<float> box;
        const char* found; // "": nothing
    };

    const Case cases[] = {
        {"Listening position", {10.0f, 10.0f, 90.0f, 18.0f}, "does not fit 90.0 x 18.0 at 15.0 px on one line"},
        {"Listening position", {10.0f, 10.0f, 90.0f, 36.0f}, ""},                   // two lines held
        {"Hörpositionsmikrofonhöhe", {10.0f, 10.0f, 90.0f, 36.0f}, "does not fit"}, // one word too long
        {"Listening position", {100.0f, 10.0f, 200.0f, 18.0f}, "lies outside its component"},
    };

    for (const auto& c : cases)
    {
        drawing.caption.text = juce::String::fromUTF8 (c.text);
        drawing.caption.area = c.box;
        const auto text = offendersOf (panel);

        if (juce::String (c.found).isEmpty())
            EXPECT_EQ (text, "") << c.text;
        else
            EXPECT_TRUE (text.contains ("painted text") && text.contains (c.found)) << c.text << "\n" << text;
    }

    drawing.caption = {"Upwards", juce::Font (15.0f), {10.0f, 10.0f, 200.0f, 18.0f}, juce::Justification::centred};
    const RenderedBounds::LanguageWords german (
        {{"English", {{"Upwards", "Upwards"}}}, {"German", {{"Upwards", "Nach oben"}}}}, "German");
    EXPECT_EQ (RenderedBounds::checkLanguage (panel, german).size(), 1u) << "left in English";
}

// A text button as high as two lines of its font may show its text on two lines; at the usual
// height its text has one.
TEST (RenderedBoundsTest, AButtonTextTakesTheLinesItsButtonHolds)
{
    Panel panel;
    juce::TextButton button ("Bass management bypass");
    panel.addAndMakeVisible (button);

    button.setBounds (0, 0, 180, 32);
    EXPECT_TRUE (offendersOf (panel).contains ("does not fit 160.0 x 24.0 at 16.0 px on one line"))
        << offendersOf (panel);

    button.setBounds (0, 0, 180, 40);
    EXPECT_EQ (offendersOf (panel), "");
}

// A window's title must fit the room its title bar leaves beside the close button, at the title
// bar's font: a long one is drawn with an ellipsis.
TEST (RenderedBoundsTest, FindsAWindowTitleLongerThanItsTitleBar)
{
    KorvanLookAndFeel lookAndFeel (juce::LookAndFeel_V4::getDarkColourScheme());
    juce::DocumentWindow window ("Testfunktionen - Rear Center Q207B 4019-12345 (Kanal 12)", juce::Colours::black,
                                 juce::DocumentWindow::closeButton, false);
    window.setLookAndFeel (&lookAndFeel);
    window.setUsingNativeTitleBar (false);
    window.setBounds (0, 0, 300, 200);

    const auto text = offendersOf (window);
    EXPECT_TRUE (text.contains ("does not fit its title bar")) << text;

    window.setName ("Testfunktionen");
    EXPECT_EQ (offendersOf (window), "");

    window.setBounds (0, 0, 700, 200);
    window.setName ("Testfunktionen - Rear Center Q207B 4019-12345 (Kanal 12)");
    EXPECT_EQ (offendersOf (window), "");
    window.setLookAndFeel (nullptr);
}

// An extra window is made as wide as its title needs (a device's test controls are titled with its
// name and numbers): the check then finds nothing; it never grows past the width it is allowed.
TEST (RenderedBoundsTest, AnExtraWindowIsWidenedForItsTitle)
{
    KorvanLookAndFeel lookAndFeel (juce::LookAndFeel_V4::getLightColourScheme());
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    const juce::String title ("Testfunktionen - Rear Center Q207B - Q207B-11E005/1171461");

    for (const int maxWidth : {900, 400})
    {
        auto content = std::make_unique<juce::Component>();
        content->setSize (400, 300);
        WindowWrapper window (std::move (content), title, juce::Colours::white);
        window.setUsingNativeTitleBar (false);
        window.setBounds (0, 0, 400, 326);
        window.widenForTitle (maxWidth);
        const auto text = offendersOf (window);

        if (maxWidth == 900)
        {
            EXPECT_GT (window.getWidth(), 400);
            EXPECT_LT (window.getWidth(), 900);
            EXPECT_EQ (text, "");
        }
        else
        {
            EXPECT_EQ (window.getWidth(), 400);
            EXPECT_TRUE (text.contains ("does not fit its title bar")) << text;
        }
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

namespace
{
struct TwoMenus final : juce::MenuBarModel
{
    juce::StringArray getMenuBarNames() override { return names; }
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}
    juce::StringArray names{"Datei", "Gruppenvoreinstellung"};
};
} // namespace

// A menu bar's names must lie on the bar: a bar narrower than its names leaves the last outside.
TEST (RenderedBoundsTest, FindsAMenuBarNameBeyondTheBarsEnd)
{
    Panel panel;
    TwoMenus model;
    juce::MenuBarComponent bar (&model);
    panel.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 300, 24);
    EXPECT_EQ (offendersOf (panel), "");

    bar.setBounds (0, 0, 120, 24);
    EXPECT_TRUE (offendersOf (panel).contains ("MenuBarComponent::AccessibleItemComponent: lies outside its parent"))
        << offendersOf (panel);
    bar.setModel (nullptr);
}

// Each item of an open pop-up menu is measured in the menu's width as the look and feel draws it.
TEST (RenderedBoundsTest, FindsAMenuItemWiderThanItsMenu)
{
    KorvanLookAndFeel lookAndFeel (juce::LookAndFeel_V4::getDarkColourScheme());
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    juce::Component holder;
    holder.setBounds (0, 0, 400, 300);
    holder.addToDesktop (0);
    holder.setVisible (true);

    // The open menu's window on the desktop, once the message loop has shown (or taken away) it.
    const auto menuWindow = [] (bool wanted)
    {
        juce::Component* found = nullptr;

        for (int tries = 0; tries < 200 && (found != nullptr) != wanted; ++tries)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            found = nullptr;
            auto& desktop = juce::Desktop::getInstance();

            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
                    found = c;
        }

        return found;
    };

    const auto offendersOfMenu = [&holder, &menuWindow] (int width)
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Einstellungen der Gruppe in den Lautsprechern speichern");
        menu.addSeparator();
        juce::PopupMenu sub;
        sub.addItem (3, "Ein");
        menu.addSubMenu ("Leistung", sub);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (holder).withMaximumNumColumns (1));
        juce::StringArray lines;

        if (auto* window = menuWindow (true))
        {
            // The menu's items as a narrower screen would make them.
            for (auto* item : window->getChildren())
                item->setSize (juce::jmin (item->getWidth(), width), item->getHeight());

            for (const auto& o : RenderedBounds::checkMenu (*window))
                lines.add (o.where + ": " + o.what);
        }
        else
        {
            lines.add ("no menu shown");
        }

        juce::PopupMenu::dismissAllActiveMenus();
        menuWindow (false);
        return lines.joinIntoString ("\n");
    };

    EXPECT_EQ (offendersOfMenu (600), "");
    const auto narrow = offendersOfMenu (150);
    EXPECT_TRUE (narrow.contains ("\"Einstellungen der Gruppe in den Lautsprechern speichern\" does not fit"))
        << narrow;
    EXPECT_FALSE (narrow.contains ("Leistung")) << narrow;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
