/*
 * Checks the dark and light themes of KorvanLookAndFeel at three levels: the colours they hold,
 * the rules that choose text colours and fonts, and the pixels that JUCE components draw with
 * them. Two tables of expected values drive the colour tests, and a value left to the scheme is
 * worked out at run time by a plain LookAndFeel_V4. The drawing tests paint a component into an
 * image in memory and read single pixels or count matching ones, so no window has to be on the
 * screen. The fixture holds one theme of each kind, made anew for each test. A component only
 * refers to its theme, so a test that sets one takes it off again before it ends.
 */
#include "ui/KorvanLookAndFeel.h"
#include "ui/K_DocumentWindowButton.h"

#include <gtest/gtest.h>

namespace
{
using UIColour = juce::LookAndFeel_V4::ColourScheme::UIColour;
// Marks a table entry for which the theme sets no colour of its own. As a colour, 0 would be fully
// transparent black; the literal colours in the tables are all opaque, so the mark cannot be
// mistaken for one of them.
constexpr juce::uint32 fromScheme = 0;

// One colour id with its value in both themes. The two sides are independent: a row may hold a
// literal for one theme and fromScheme for the other, as the ListBox and Slider rows do.
struct Expected
{
    // Printed when a check fails, since the id alone is a bare number.
    const char* name;
    int id;
    // ARGB with the alpha in the top byte, or fromScheme.
    juce::uint32 dark, light;
};

// The explicit colour ids and the program's own ids of both themes.
const Expected expectedColours[] = {
    {"TextButton::buttonColourId", juce::TextButton::buttonColourId, 0xff323232, 0xffc8c8c8},
    {"Label::textColourId", juce::Label::textColourId, 0xffd7d7d7, 0xff3c3c3c},
    {"TextButton::textColourOffId", juce::TextButton::textColourOffId, 0xffd7d7d7, 0xff3c3c3c},
    {"TextButton::textColourOnId", juce::TextButton::textColourOnId, 0xffd7d7d7, 0xff3c3c3c},
    {"PopupMenu::textColourId", juce::PopupMenu::textColourId, 0xffd7d7d7, 0xff3c3c3c},
    {"ComboBox::textColourId", juce::ComboBox::textColourId, 0xffd7d7d7, 0xff3c3c3c},
    {"ComboBox::outlineColourId", juce::ComboBox::outlineColourId, 0xff323232, 0xffc8c8c8},
    {"ComboBox::backgroundColourId", juce::ComboBox::backgroundColourId, 0xff323232, 0xffc8c8c8},
    {"PopupMenu::backgroundColourId", juce::PopupMenu::backgroundColourId, 0xff323232, 0xffebebeb},
    {"PopupMenu::highlightedBackgroundColourId", juce::PopupMenu::highlightedBackgroundColourId, 0xff4b4b4b,
     0xffc3c3c3},
    {"AlertWindow::backgroundColourId", juce::AlertWindow::backgroundColourId, 0xff3c3c3c, 0xffebebeb},
    {"TooltipWindow::backgroundColourId", juce::TooltipWindow::backgroundColourId, 0xff3c3c3c, 0xffebebeb},
    {"TooltipWindow::textColourId", juce::TooltipWindow::textColourId, 0xffd7d7d7, 0xff3c3c3c},
    {"ListBox::outlineColourId", juce::ListBox::outlineColourId, 0xff323232, fromScheme},
    {"ListBox::backgroundColourId", juce::ListBox::backgroundColourId, 0xff323232, fromScheme},
    {"TextEditor::outlineColourId", juce::TextEditor::outlineColourId, 0xff323232, 0xffffffff},
    {"TextEditor::backgroundColourId", juce::TextEditor::backgroundColourId, 0xff323232, 0xffffffff},
    {"TextEditor::textColourId", juce::TextEditor::textColourId, 0xffd7d7d7, 0xff3c3c3c},
    {"Slider::backgroundColourId", juce::Slider::backgroundColourId, fromScheme, 0xff3c3c3c},
    {"Slider::thumbColourId", juce::Slider::thumbColourId, 0xff808080, fromScheme},
    {"Slider::trackColourId", juce::Slider::trackColourId, 0xffffffff, KorvanLookAndFeel::lightSliderTrack},
    {"ScrollBar::thumbColourId", juce::ScrollBar::thumbColourId, 0xffbebebe, 0xffbebebe},
    {"ProgressBar::backgroundColourId", juce::ProgressBar::backgroundColourId, 0xff262626, fromScheme},
    {"ProgressBar::foregroundColourId", juce::ProgressBar::foregroundColourId, 0xff62b097, 0xff3c8c6e},
    {"foreground 0xFE", 0xFE, 0xffd7d7d7, 0xff3d3d3d},
    {"surface 0xFF", 0xFF, 0xff3c3c3c, 0xffebebeb},
    {"alert 0x105", 0x105, 0xff6e1e00, 0xffc34335},
    {"active 0x106", 0x106, 0xff145f1e, 0xff62b097},
    {"caution 0x107", 0x107, 0xffb47814, 0xffec915c},
};

// One role of the colour scheme in both themes. The fromScheme mark has no meaning here: the roles
// are the scheme itself, so their test compares the values as they stand.
struct Role
{
    UIColour role;
    juce::uint32 dark, light;
};

// The scheme feeds the ids that a theme does not set, so a change here also moves what derived()
// returns for the fromScheme rows. Those rows then still pass, and only this table shows the
// change.
const Role expectedRoles[] = {
    {UIColour::windowBackground, 0xff3c3c3c, 0xffebebeb}, {UIColour::widgetBackground, 0xff263238, 0xffffffff},
    {UIColour::menuBackground, 0xff323e44, 0xffffffff},   {UIColour::outline, 0xffafafaf, 0xff969696},
    {UIColour::defaultText, 0xffffffff, 0xff000000},      {UIColour::defaultFill, 0xff42a2c8, 0xffa9a9a9},
    {UIColour::highlightedText, 0xffffffff, 0xffffffff},  {UIColour::highlightedFill, 0xff181f22, 0xff62b097},
    {UIColour::menuText, 0xffffffff, 0xff000000},
};

class KorvanLookAndFeelTest : public ::testing::Test
{
protected:
    /** What plain LookAndFeel_V4 derives from the theme's scheme, for the ids left to the scheme. */
    static juce::Colour derived (KorvanLookAndFeel& theme, int id)
    {
        // Built from the theme's current scheme, not from JUCE's stock one, so changes the theme
        // made to the scheme count as well. If the theme set this id itself to another colour, its
        // findColour would no longer agree with this one.
        juce::LookAndFeel_V4 plain (theme.getCurrentColourScheme());
        return plain.findColour (id);
    }

    // Paints the component with its children at its present size, so the bounds must be set before
    // the call.
    static juce::Image render (juce::Component& component)
    {
        // The last argument clears the image to transparent. What the component leaves unpainted
        // keeps alpha 0, and a half-transparent face keeps its own alpha, which the disabled
        // button's check reads.
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g (image);
        // The flag makes JUCE leave out the component's own alpha level; the alpha of the colours
        // it paints with still counts.
        component.paintEntireComponent (g, true);
        return image;
    }

    // Counts exact matches only. Blended pixels at smooth edges do not count, so the callers ask
    // for a number well below the area of the shape, or for none at all.
    static int countPixels (const juce::Image& image, juce::Colour colour)
    {
        int found = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == colour)
                    ++found;

        return found;
    }

    // Both start from JUCE's stock schemes. The theme takes its side from the scheme it is given,
    // which isDark() reports.
    KorvanLookAndFeel dark{juce::LookAndFeel_V4::getDarkColourScheme()};
    KorvanLookAndFeel light{juce::LookAndFeel_V4::getLightColourScheme()};
};
} // namespace

TEST_F (KorvanLookAndFeelTest, SchemeRolesOfBothThemes)
{
    EXPECT_TRUE (dark.isDark());
    EXPECT_FALSE (light.isDark());

    for (const auto& expected : expectedRoles)
    {
        // The role is printed as a number on failure: it is the position in JUCE's UIColour enum.
        EXPECT_EQ (dark.getCurrentColourScheme().getUIColour (expected.role), juce::Colour (expected.dark))
            << "dark role " << (int)expected.role;
        EXPECT_EQ (light.getCurrentColourScheme().getUIColour (expected.role), juce::Colour (expected.light))
            << "light role " << (int)expected.role;
    }
}

TEST_F (KorvanLookAndFeelTest, ColourTablesOfBothThemes)
{
    for (const auto& expected : expectedColours)
    {
        // Each side is resolved on its own. For Slider::backgroundColourId the dark value comes
        // from derived(), while the light one is the literal 0xff3c3c3c.
        const auto darkValue = expected.dark == fromScheme ? derived (dark, expected.id) : juce::Colour (expected.dark);
        const auto lightValue =
            expected.light == fromScheme ? derived (light, expected.id) : juce::Colour (expected.light);
        EXPECT_EQ (dark.findColour (expected.id), darkValue) << "dark " << expected.name;
        EXPECT_EQ (light.findColour (expected.id), lightValue) << "light " << expected.name;
    }
}

TEST_F (KorvanLookAndFeelTest, ButtonOutlinesMatchTheButtonFaceAndSizesAreFixed)
{
    for (auto* theme : {&dark, &light})
    {
        // The outline of a plain button is drawn in the combo box's outline colour, so equal
        // values (0xff323232 dark, 0xffc8c8c8 light) keep an edge from showing around the face.
        // Changing one of the two ids means changing the other.
        EXPECT_EQ (theme->findColour (juce::ComboBox::outlineColourId),
                   theme->findColour (juce::TextButton::buttonColourId));
        EXPECT_EQ (theme->getDefaultScrollbarWidth(), 16);
        juce::Slider slider;
        // The slider has no size, so a radius worked out from its bounds would be 0 here; 16 shows
        // that it is fixed.
        EXPECT_EQ (theme->getSliderThumbRadius (slider), 16);
        // The font names no typeface, so this checks what the theme puts in place of the default
        // one.
        EXPECT_EQ (theme->getTypefaceForFont (juce::Font (14.0f))->getName(), "Liberation Sans");
    }
}

// Upper and lower case do not matter, but the rest of the name must match exactly: "dark " with
// its trailing space is not dark. An unknown name such as "night" gives the light theme and no
// error.
TEST_F (KorvanLookAndFeelTest, ThemeNameRule)
{
    struct Case
    {
        const char* theme;
        bool dark;
    };

    for (const auto& c : {Case{"dark", true}, Case{"DARK", true}, Case{"Dark", true}, Case{"light", false},
                          Case{"", false}, Case{"dark ", false}, Case{"night", false}})
        EXPECT_EQ (KorvanLookAndFeel::isDarkThemeName (c.theme), c.dark) << '"' << c.theme << '"';
}

TEST_F (KorvanLookAndFeelTest, ButtonFacesOnOffAndDisabled)
{
    juce::TextButton button;
    button.setLookAndFeel (&dark);
    button.setBounds (0, 0, 60, 30);

    // The button has no text, so the centre pixel of its 60 x 30 area shows the bare face.
    const auto off = render (button).getPixelAt (30, 15);
    EXPECT_EQ (off, juce::Colour (0xff323232));

    button.setClickingTogglesState (true);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (render (button).getPixelAt (30, 15), dark.findColour (juce::TextButton::buttonOnColourId));

    // Switched off before it is disabled, so that the faded face is compared with the off colour
    // 0xff323232 and not with the on colour.
    button.setToggleState (false, juce::dontSendNotification);
    button.setEnabled (false);
    // The image stores colours multiplied by their alpha: red 50 (0x32) at alpha 128 is kept as
    // about 25 and scaled back to about 50 when read. The rounding can shift it by one step, hence
    // the tolerance of 1.
    const auto disabled = render (button).getPixelAt (30, 15);
    EXPECT_NEAR (disabled.getAlpha(), 0x80, 1); // half the face's alpha, same colour
    EXPECT_NEAR (disabled.getRed(), 0x32, 1);
    button.setLookAndFeel (nullptr);
}

TEST_F (KorvanLookAndFeelTest, ContrastByTheWcagFormula)
{
    using K = KorvanLookAndFeel;
    // The ratio is (lighter + 0.05) / (darker + 0.05) of the relative luminances, so it runs from
    // 1 to 21: white on black gives 1.05 / 0.05 = 21.
    EXPECT_NEAR (K::contrastRatio (juce::Colours::black, juce::Colours::white), 21.0, 1e-9);
    EXPECT_NEAR (K::contrastRatio (juce::Colour (0xff3c3c3c), juce::Colour (0xff3c3c3c)), 1.0, 1e-9);
    // The luminances are about 0.6795 and 0.0452, so the ratio is 0.7295 / 0.0952, about 7.66.
    EXPECT_NEAR (K::contrastRatio (juce::Colour (0xffd7d7d7), juce::Colour (0xff3c3c3c)), 7.66, 0.01);
    EXPECT_NEAR (K::contrastRatio (juce::Colour (0xffd7d7d7), juce::Colour (0xffb47814)), 2.59, 0.01)
        << "the dark theme's text on its caution colour: too weak";

    // The preferred colour where it reads, else black or white, whichever reads better.
    EXPECT_EQ (K::readableTextColour (juce::Colour (0xff145f1e), juce::Colour (0xffd7d7d7)), juce::Colour (0xffd7d7d7));
    // The preferred grey reaches only 2.59 on this face. Black gives about 5.6 and white about
    // 3.7, so black is taken.
    EXPECT_EQ (K::readableTextColour (juce::Colour (0xffb47814), juce::Colour (0xffd7d7d7)), juce::Colours::black);
    // Here the choice falls the other way: the preferred dark grey gives about 2.2, black about
    // 4.2 and white about 5.0.
    EXPECT_EQ (K::readableTextColour (juce::Colour (0xffc34335), juce::Colour (0xff3c3c3c)), juce::Colours::white);

    // A faded text still reads.
    const juce::Colour face (0xffd9d9d9);
    // The two checks below hold the result from both sides: it must not fade under the minimum
    // contrast, and it must not stay the enabled text's colour.
    const auto faded = K::fadedTextColour (juce::Colour (0xff3c3c3c), face);
    EXPECT_GE (K::contrastRatio (faded, face), K::minimumTextContrast);
    EXPECT_NE (faded, juce::Colour (0xff3c3c3c)) << "still lighter than an enabled text";
}

TEST_F (KorvanLookAndFeelTest, ButtonTextsReadOnEveryFaceOfBothThemes)
{
    for (auto* theme : {&dark, &light})
    {
        // The theme is set on the parent only; the button finds it by looking up through its
        // parents, as the controls of a real window do.
        juce::Component window;
        window.setLookAndFeel (theme);
        juce::TextButton button ("Mute All");
        window.addAndMakeVisible (button);

        // Three on colours, each with the button on and off, enabled and disabled, make twelve
        // cases for each theme.
        for (const int onColour : {(int)KorvanLookAndFeel::alertColourId, (int)KorvanLookAndFeel::activeColourId,
                                   (int)KorvanLookAndFeel::cautionColourId})
        {
            // Set on the button itself, this overrides the theme's on colour for this button
            // alone. The off face does not depend on it.
            button.setColour (juce::TextButton::buttonOnColourId, theme->findColour (onColour));

            for (const bool on : {false, true})
                for (const bool enabled : {true, false})
                {
                    button.setToggleState (on, juce::dontSendNotification);
                    button.setEnabled (enabled);
                    // Compares the colours the two helpers return and draws nothing, so it speaks
                    // for the screen only as long as the drawing takes its colours from the same
                    // helpers.
                    const auto ratio = KorvanLookAndFeel::contrastRatio (KorvanLookAndFeel::buttonTextColour (button),
                                                                         KorvanLookAndFeel::buttonFaceColour (button));
                    EXPECT_GE (ratio, KorvanLookAndFeel::minimumTextContrast)
                        << (theme->isDark() ? "dark" : "light") << " colour " << onColour << (on ? " on" : " off")
                        << (enabled ? "" : " disabled");
                }
        }

        window.removeChildComponent (&button);
        window.setLookAndFeel (nullptr);
    }

    // The light theme's value track reads on its window (3:1 for a control that is not text).
    EXPECT_GE (KorvanLookAndFeel::contrastRatio (light.findColour (juce::Slider::trackColourId),
                                                 light.findColour (juce::ResizableWindow::backgroundColourId)),
               3.0);
}

// A full bar must not look empty: in both themes its fill stands out from its track (3:1, a
// control that is not text) and from the box it is drawn in.
TEST_F (KorvanLookAndFeelTest, AProgressBarsFillStandsOutFromItsTrackInBothThemes)
{
    for (auto* theme : {&dark, &light})
    {
        // The bar keeps a reference to this variable, so it must be declared first and outlive the
        // bar. 1.0 is a full bar.
        double progress = 1.0;
        juce::ProgressBar bar (progress);
        bar.setLookAndFeel (theme);
        bar.setBounds (0, 0, 200, 20);
        const auto fill = theme->findColour (juce::ProgressBar::foregroundColourId);
        const auto track = theme->findColour (juce::ProgressBar::backgroundColourId);
        const auto name = theme->isDark() ? "dark" : "light";

        EXPECT_GE (KorvanLookAndFeel::contrastRatio (fill, track), 3.0) << name;
        // The light theme has little to spare here: 0xff3c8c6e on 0xffebebeb gives about 3.4, so a
        // slightly lighter fill would fail. The dark fill on its box gives about 4.3.
        EXPECT_GE (KorvanLookAndFeel::contrastRatio (fill, theme->findColour (juce::AlertWindow::backgroundColourId)),
                   3.0)
            << name;

        // Drawn: the middle of a full bar is the fill.
        EXPECT_EQ (render (bar).getPixelAt (100, 10).withAlpha (1.0f), fill) << name;
        bar.setLookAndFeel (nullptr);
    }
}

TEST_F (KorvanLookAndFeelTest, ConnectedButtonsHaveNoSeparateOutline)
{
    // A red with no green in it, set on the button only, while the outline still comes from the
    // theme as the grey 0xffc8c8c8. The green channel therefore tells the two apart: 0 for the
    // face, well above 0x40 where the outline is drawn.
    const juce::Colour face (0xffaa0000);
    juce::TextButton button;
    button.setLookAndFeel (&light);
    button.setColour (juce::TextButton::buttonColourId, face);
    button.setBounds (0, 0, 60, 30);

    // Unconnected: the edge is in the outline colour (grey over the red face).
    EXPECT_GT (render (button).getPixelAt (1, 15).getGreen(), 0x40);

    // Connected: the border is stroked in the face colour itself.
    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    // Both of the two leftmost columns must equal the face exactly, so not even a blended trace of
    // the grey outline may remain at the connected edge.
    const auto connected = render (button);
    EXPECT_EQ (connected.getPixelAt (0, 15), face);
    EXPECT_EQ (connected.getPixelAt (1, 15), face);
    button.setLookAndFeel (nullptr);
}

TEST_F (KorvanLookAndFeelTest, MasterSliderWearsTheFaderCapOnlyWhileEnabled)
{
    // The colour by which the fader cap is recognised in the image; the cap's drawing must keep
    // using it for these counts to mean anything.
    const juce::Colour capBody (0xff505050);
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&dark);
    // The name alone selects the fader cap: the last part of the test gives the same slider
    // another name and gets the round thumb.
    slider.setName (KorvanLookAndFeel::masterSliderName);
    slider.setRange (-130.0, 0.0);
    // -30 lies 100/130, or about 77 %, of the way up the range, so the cap stands clear of both
    // ends and leaves a stretch of value track below it to be counted.
    slider.setValue (-30.0);
    slider.setBounds (0, 0, 46, 300);

    EXPECT_GT (countPixels (render (slider), capBody), 50);

    slider.setEnabled (false);
    const auto disabled = render (slider);
    EXPECT_EQ (countPixels (disabled, capBody), 0);
    EXPECT_GT (countPixels (disabled, dark.findColour (juce::Slider::trackColourId)), 0); // the value track stays

    // Enabled again first, so that the name is the only difference from the first rendering.
    slider.setEnabled (true);
    slider.setName ("other");
    const auto other = render (slider);
    EXPECT_EQ (countPixels (other, capBody), 0);
    EXPECT_GT (countPixels (other, juce::Colour (0xff808080)), 50); // the round thumb
    slider.setLookAndFeel (nullptr);
}

TEST_F (KorvanLookAndFeelTest, TitleBarButtonsAndTheirHover)
{
    for (const auto type : {juce::DocumentWindow::closeButton, juce::DocumentWindow::minimiseButton,
                            juce::DocumentWindow::maximiseButton})
    {
        // The caller owns the returned button, so it goes straight into a unique_ptr.
        std::unique_ptr<juce::Button> button (dark.createDocumentWindowButton (type));
        ASSERT_NE (button, nullptr);
        EXPECT_NE (dynamic_cast<K_DocumentWindowButton*> (button.get()), nullptr);
    }

    // 99 is none of the DocumentWindow button types; an unknown type gives no button and not a
    // default one.
    EXPECT_EQ (std::unique_ptr<juce::Button> (dark.createDocumentWindowButton (99)), nullptr);

    juce::DocumentWindow window ("w", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    window.setLookAndFeel (&dark);
    // The static_cast relies on the loop above, which has checked that the close button is a
    // K_DocumentWindowButton.
    std::unique_ptr<K_DocumentWindowButton> close (
        static_cast<K_DocumentWindowButton*> (dark.createDocumentWindowButton (juce::DocumentWindow::closeButton)));
    // Component's own method is named because ResizableWindow declares one of the same name in
    // debug builds that asserts, since children belong in its content component. The button needs
    // the window as its parent to find the theme and the window's colour.
    window.Component::addAndMakeVisible (*close);
    close->setBounds (0, 0, 30, 30);

    juce::Image image (juce::Image::ARGB, 30, 30, true);
    {
        // The Graphics object lives in its own scope, so the drawing is finished before the pixel
        // is read.
        juce::Graphics g (image);
        close->paintButton (g, false, false);
    }
    EXPECT_EQ (image.getPixelAt (15, 1), juce::Colour (0xff3c3c3c)); // the window colour, not widgetBackground

    {
        // Paints over the same image without clearing it, so the hover fill has to cover the first
        // drawing.
        juce::Graphics g (image);
        close->paintButton (g, true, false);
    }
    EXPECT_EQ (image.getPixelAt (15, 1), juce::Colour (0xffd7d7d7)); // hover: filled with the symbol colour

    window.Component::removeChildComponent (close.get());
    window.setLookAndFeel (nullptr);
}

TEST_F (KorvanLookAndFeelTest, AlertIconsTakeTheThemesStateColours)
{
    struct Case
    {
        juce::MessageBoxIconType icon;
        int colourId;
    };

    for (auto* theme : {&dark, &light})
    {
        for (const auto& c : {Case{juce::MessageBoxIconType::WarningIcon, KorvanLookAndFeel::alertColourId},
                              Case{juce::MessageBoxIconType::InfoIcon, KorvanLookAndFeel::activeColourId},
                              Case{juce::MessageBoxIconType::QuestionIcon, KorvanLookAndFeel::activeColourId}})
        {
            juce::AlertWindow alert ("Title", "A message of some length", c.icon);
            alert.setLookAndFeel (theme);
            alert.addButton ("OK", 1);
            // Set after addButton, because an AlertWindow lays itself out and takes its own size
            // when a button is added.
            alert.setSize (400, 200);

            const auto background = theme->findColour (juce::AlertWindow::backgroundColourId);
            // The icon is drawn at alpha 0x7f, about half, so the expected colour is a blend with
            // the box. In the dark theme the alert colour (110, 30, 0) over (60, 60, 60) gives
            // about (85, 45, 30).
            const auto icon = background.overlaidWith (theme->findColour (c.colourId).withAlpha ((juce::uint8)0x7f));
            const auto image = render (alert);
            int iconPixels = 0;

            // Only the top left 100 x 100 pixels are searched, which is where the icon stands. A
            // step of 1 in each channel allows for rounding in the blend.
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x)
                {
                    const auto pixel = image.getPixelAt (x, y);
                    if (std::abs (pixel.getRed() - icon.getRed()) <= 1 &&
                        std::abs (pixel.getGreen() - icon.getGreen()) <= 1 &&
                        std::abs (pixel.getBlue() - icon.getBlue()) <= 1)
                        ++iconPixels;
                }

            EXPECT_GT (iconPixels, 500) << (theme->isDark() ? "dark " : "light ") << (int)c.icon;
            alert.setLookAndFeel (nullptr);
        }
    }
}

TEST_F (KorvanLookAndFeelTest, MenuBarInTheWindowColour)
{
    // The smallest model that gives the bar something to show. Its single short name stands at the
    // left, so x = 290 of 300 is bare bar.
    struct Menus final : juce::MenuBarModel
    {
        juce::StringArray getMenuBarNames() override { return {"File"}; }
        juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
        void menuItemSelected (int, int) override {}
    } menus;

    juce::MenuBarComponent bar (&menus);
    bar.setLookAndFeel (&light);
    bar.setBounds (0, 0, 300, 24);
    EXPECT_EQ (render (bar).getPixelAt (290, 12), juce::Colour (0xffebebeb));
    // The bar holds a plain pointer to the model and listens to it, so the model must outlive the
    // bar or be taken off first.
    bar.setModel (nullptr);
    bar.setLookAndFeel (nullptr);
}

// A label's text is drawn at its own font whatever room it has: a label narrower than its text
// draws the same pixels as a wide one where both have them, never a smaller or squeezed face (what
// does not fit is for the layouts and the rendered-bounds check to find). A toggle with room for
// more lines keeps its font too.
TEST_F (KorvanLookAndFeelTest, LabelsAreNeverMadeSmallerOrSqueezedToFit)
{
    juce::Label label ({}, "Kalibrierungsergebnisse");
    label.setFont (juce::Font (15.0f));
    // Left-aligned text starts at the same x in both widths; centred text would move with the
    // width and the pixels could not be compared.
    label.setJustificationType (juce::Justification::centredLeft);
    label.setLookAndFeel (&dark);
    label.setSize (300, 24);
    const auto whole = render (label);
    label.setSize (80, 24);
    const auto cut = render (label);
    label.setLookAndFeel (nullptr);
    int differing = 0;

    // Compares 70 of the narrow label's 80 columns. The last ten are left out because its right
    // border cuts the text there, while the wide label goes on drawing.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 70; ++x)
            differing += whole.getPixelAt (x, y) != cut.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);
    EXPECT_EQ (dark.getLabelFont (label).getHeight(), 15.0f);

    juce::ToggleButton toggle ("Kalibrierungsergebnisse behalten");
    toggle.setSize (120, 40);
    // The one-line rule would allow 40 * 0.75 = 30, so the upper limit of 15 decides. A font
    // shrunk to fit the width of 120 would come out smaller.
    EXPECT_EQ (KorvanLookAndFeel::toggleText (toggle).first.getHeight(), 15.0f);
}

// A button, a combo box and a one-line toggle keep their look and feel's font (LookAndFeel_V4's
// sizes for their height) whatever their text: a text too long for the control is for the layouts
// to give room to, never drawn in a smaller face.
TEST_F (KorvanLookAndFeelTest, ButtonsCombosAndTogglesKeepTheirFontForALongText)
{
    // The reference for the sizes: comparing with a plain LookAndFeel_V4 avoids writing its
    // formulas out again here.
    juce::LookAndFeel_V4 plain;
    const juce::String longText = "Kontinuierliche Richtwirkung";

    juce::TextButton button (longText);
    button.setSize (80, 24);
    EXPECT_EQ (dark.getTextButtonFont (button, 24).getHeight(), plain.getTextButtonFont (button, 24).getHeight());

    juce::ComboBox combo;
    combo.addItem (longText, 1);
    combo.setSelectedId (1);
    combo.setLookAndFeel (&dark);
    combo.setSize (110, 24);
    EXPECT_EQ (dark.getComboBoxFont (combo).getHeight(), plain.getComboBoxFont (combo).getHeight());
    combo.setLookAndFeel (nullptr);

    juce::ToggleButton toggle (longText);
    toggle.setSize (90, 22);
    const auto [font, area] = KorvanLookAndFeel::toggleText (toggle);
    // 22 * 0.75 is 16.5, so the limit of 15 applies; a toggle lower than 20 pixels would get less.
    EXPECT_EQ (font.getHeight(), juce::jmin (15.0f, 22.0f * 0.75f));
    // The height alone would not reveal a text squeezed sideways; a scale of 1 means its natural
    // width.
    EXPECT_EQ (font.getHorizontalScale(), 1.0f);
}
