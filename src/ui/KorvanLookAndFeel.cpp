/*
 * Supplies the colours, fonts and drawing of the program's windows on top of LookAndFeel_V4. The
 * constructor decides once between dark and light, and that flag picks the column of the colour
 * table. Label, button and toggle text gets its font from fontForText, which moves wholly Latin
 * strings to their own typeface, while getTypefaceForFont builds a mixed face for other text in
 * the default font. TextLines then draws these texts. A button's text colour is worked out from
 * the face it lies on, so the face is calculated the same way in buttonFaceColour and
 * drawButtonBackground.
 */
#include "ui/KorvanLookAndFeel.h"

#include "resources/EmbeddedResources.h"
#include "ui/ControlLog.h"
#include "ui/K_DocumentWindowButton.h"
#include "ui/MixedScriptTypeface.h"
#include "ui/TextLines.h"

#include <cmath>

namespace
{
using UIColour = juce::LookAndFeel_V4::ColourScheme::UIColour;

/** JUCE's dark scheme is told apart by its window background. */
const juce::Colour juceDarkWindowBackground{0xff323e44};

/** The scheme roles each theme replaces in JUCE's scheme. */
const juce::Colour darkWindowBackground{0xff3c3c3c};
const juce::Colour darkOutline{0xffafafaf};
const juce::Colour lightWindowBackground{0xffebebeb};
const juce::Colour lightOutline{0xff969696};
const juce::Colour lightHighlightedFill{0xff62b097};

/** A colour id with its value in the dark and the light theme; 0 keeps the value LookAndFeel_V4
    derives from the scheme. */
struct ThemeColour
{
    int id;
    juce::uint32 dark;
    juce::uint32 light;
};

// As 0 is also the ARGB value of fully transparent black, an entry of the table cannot ask for
// that colour.
constexpr juce::uint32 fromScheme = 0;

// The values are ARGB. applyThemeColours skips an entry marked fromScheme: in the light theme the
// outline of a ListBox stays as setColourScheme left it, while in the dark theme it becomes
// 0xff323232.
const ThemeColour themeColours[] = {
    {juce::TextButton::buttonColourId, 0xff323232, 0xffc8c8c8},
    {juce::Label::textColourId, 0xffd7d7d7, 0xff3c3c3c},
    {juce::TextButton::textColourOffId, 0xffd7d7d7, 0xff3c3c3c},
    {juce::TextButton::textColourOnId, 0xffd7d7d7, 0xff3c3c3c},
    {juce::PopupMenu::textColourId, 0xffd7d7d7, 0xff3c3c3c},
    {juce::ComboBox::textColourId, 0xffd7d7d7, 0xff3c3c3c},
    {juce::ComboBox::outlineColourId, 0xff323232, 0xffc8c8c8},
    {juce::ComboBox::backgroundColourId, 0xff323232, 0xffc8c8c8},
    {juce::PopupMenu::backgroundColourId, 0xff323232, 0xffebebeb},
    {juce::PopupMenu::highlightedBackgroundColourId, 0xff4b4b4b, 0xffc3c3c3},
    {juce::AlertWindow::backgroundColourId, 0xff3c3c3c, 0xffebebeb},
    {juce::TooltipWindow::backgroundColourId, 0xff3c3c3c, 0xffebebeb},
    {juce::TooltipWindow::textColourId, 0xffd7d7d7, 0xff3c3c3c},
    {juce::ListBox::outlineColourId, 0xff323232, fromScheme},
    {juce::ListBox::backgroundColourId, 0xff323232, fromScheme},
    {juce::TextEditor::outlineColourId, 0xff323232, 0xffffffff},
    {juce::TextEditor::backgroundColourId, 0xff323232, 0xffffffff},
    {juce::TextEditor::textColourId, 0xffd7d7d7, 0xff3c3c3c},
    {juce::Slider::backgroundColourId, fromScheme, 0xff3c3c3c},
    {juce::Slider::thumbColourId, 0xff808080, fromScheme},
    {juce::Slider::trackColourId, 0xffffffff, KorvanLookAndFeel::lightSliderTrack}, // readable on either window
    {juce::ScrollBar::thumbColourId, 0xffbebebe, 0xffbebebe},
    // A bar's fill stands out from its track (JUCE's dark scheme fills near-black on near-black).
    {juce::ProgressBar::backgroundColourId, 0xff262626, fromScheme},
    {juce::ProgressBar::foregroundColourId, 0xff62b097, 0xff3c8c6e},
    {KorvanLookAndFeel::foregroundColourId, 0xffd7d7d7, 0xff3d3d3d},
    {KorvanLookAndFeel::surfaceColourId, 0xff3c3c3c, 0xffebebeb},
    {KorvanLookAndFeel::alertColourId, 0xff6e1e00, 0xffc34335},
    {KorvanLookAndFeel::activeColourId, 0xff145f1e, 0xff62b097},
    {KorvanLookAndFeel::cautionColourId, 0xffb47814, 0xffec915c},
};

constexpr int scrollbarWidth = 16;
constexpr int sliderThumbDiameter = 16;
/** Alpha of a disabled button's face. */
constexpr float disabledButtonAlpha = 0.5f;
/** How much a pressed and a hovered button differ from their face. */
constexpr float downContrast = 0.2f;
constexpr float hoverContrast = 0.05f;
/** Alert boxes: corner, outline, icon size limit, the space an icon takes, icon alpha. */
constexpr float alertCorner = 4.0f;
constexpr float alertOutline = 2.0f;
constexpr int alertIconMaxSize = 130;
constexpr int alertIconSpace = 80;
constexpr juce::uint8 alertIconAlpha = 0x7f;
/** Tracks of linear sliders: at most 6 px, else a quarter of the slider's thickness. */
constexpr float maxTrackWidth = 6.0f;
/** Title-bar font height as a share of the bar's height; gap after the icon. */
constexpr float titleFontShare = 0.65f;
constexpr int titleIconGap = 10;
/** Line thickness of the title-bar symbols in a unit square. */
constexpr float symbolLine = 0.15f;
/** A toggle button's (LookAndFeel_V4's): font at most 15 and three quarters of its height, the
    tick a tenth wider than the font is high, 10 between tick and text, 2 after the text. */
constexpr float toggleFontMaximum = 15.0f;
constexpr float toggleFontShare = 0.75f;
constexpr float toggleTickShare = 1.1f;
constexpr int toggleTickGap = 10;
constexpr int toggleRightMargin = 2;
} // namespace

KorvanLookAndFeel::KorvanLookAndFeel (juce::LookAndFeel_V4::ColourScheme scheme)
{
    // Fonts that carry JUCE's placeholder name for the default sans-serif font resolve to this
    // face; fonts with a name of their own are not affected.
    setDefaultSansSerifTypefaceName (defaultSansFontName);
    // This has to be read before the background is replaced below: afterwards a dark scheme holds
    // 0xff3c3c3c and would no longer match. A scheme with another background than JUCE's dark one,
    // a dark one included, counts as light.
    dark = scheme.getUIColour (UIColour::windowBackground) == juceDarkWindowBackground;

    if (dark)
    {
        scheme.setUIColour (UIColour::windowBackground, darkWindowBackground);
        scheme.setUIColour (UIColour::outline, darkOutline);
    }
    else
    {
        scheme.setUIColour (UIColour::windowBackground, lightWindowBackground);
        scheme.setUIColour (UIColour::outline, lightOutline);
        scheme.setUIColour (UIColour::highlightedFill, lightHighlightedFill);
    }

    // Setting the scheme makes LookAndFeel_V4 derive its colour ids again, which overwrites single
    // colours. The table must therefore be applied after it, or its values would be lost.
    setColourScheme (scheme);
    applyThemeColours();
}

void KorvanLookAndFeel::applyThemeColours()
{
    for (const auto& entry : themeColours)
    {
        const auto value = dark ? entry.dark : entry.light;

        if (value != fromScheme)
            setColour (entry.id, juce::Colour (value));
    }
}

int KorvanLookAndFeel::getDefaultScrollbarWidth()
{
    return scrollbarWidth;
}

int KorvanLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    // JUCE takes this value as a radius and indents the ends of the track by it, while
    // drawLinearSlider uses it as the diameter of the thumb. The thumb reaches 8 px past its
    // centre, so it stays inside the 16 px indent.
    return sliderThumbDiameter;
}

void KorvanLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted,
                                              bool shouldDrawButtonAsDown)
{
    // The half-pixel offset puts the centre of the 1 px outline in the middle of a pixel, which
    // keeps the line sharp: a button 100 wide gets edges at 0.5 and 99.5. The lower limit of 0
    // keeps a button without size from giving a negative width.
    const auto bounds = juce::Rectangle<float> (0.5f, 0.5f, (float)juce::jmax (button.getWidth() - 1, 0),
                                                (float)juce::jmax (button.getHeight() - 1, 0));

    // buttonFaceColour repeats this fading to find a readable text colour, so a change here has to
    // be made there too. The pressed and hover shades below are not part of that calculation.
    auto base = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 1.0f : disabledButtonAlpha);

    if (shouldDrawButtonAsDown)
        base = base.contrasting (downContrast);
    else if (shouldDrawButtonAsHighlighted)
        base = base.contrasting (hoverContrast);

    g.setColour (base);

    // One connected side is enough to drop the outline on all four. The edge is then stroked in
    // the face's own colour, so that neighbouring buttons join without a line between them.
    const bool connected = button.isConnectedOnLeft() || button.isConnectedOnRight() || button.isConnectedOnTop() ||
                           button.isConnectedOnBottom();

    if (!connected)
    {
        g.fillRect (bounds);
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.drawRect (bounds, 1.0f);
        return;
    }

    juce::Path path;
    path.addRectangle (bounds);
    g.fillPath (path);
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void KorvanLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setColour (buttonTextColour (button));

    // The indents can use up a narrow button: at 4 px wide, with a height of 24 and a font height
    // of 15, each side takes 3 px and the width comes to -2, so no text is drawn.
    if (const auto area = buttonTextArea (button, font.getHeight()); area.getWidth() > 0)
        TextLines::draw (g, button.getButtonText(), font, area.toFloat(), juce::Justification::centred);
}

juce::Rectangle<int> KorvanLookAndFeel::buttonTextArea (const juce::TextButton& button, float fontHeight)
{
    return buttonTextArea (button, fontHeight, {button.getWidth(), button.getHeight()});
}

// The size is passed in so that the area can be worked out for a size the button does not have
// yet; the button itself tells which sides are connected. For 100 by 24 and a font height of 15,
// yIndent is 4, cornerSize 12 and indent 9, so both sides take 8 and the area is 84 by 16 at (8,
// 4). A connection on the left lowers that side to 5 and widens the area to 87.
juce::Rectangle<int> KorvanLookAndFeel::buttonTextArea (const juce::TextButton& button, float fontHeight,
                                                        juce::Point<int> size)
{
    // LookAndFeel_V4's placement of the text.
    const int width = size.x, height = size.y;
    const int yIndent = juce::jmin (4, juce::roundToInt ((float)height * 0.3f));
    const int cornerSize = juce::jmin (height, width) / 2;
    const int indent = juce::roundToInt (fontHeight * 0.6f);
    const int leftIndent = juce::jmin (indent, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (indent, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    return {leftIndent, yIndent, width - leftIndent - rightIndent, height - yIndent * 2};
}

juce::Font KorvanLookAndFeel::getLabelFont (juce::Label& label)
{
    // The choice depends on the label's present text, so the same label can change its typeface
    // when its text changes.
    return fontForText (label.getFont(), label.getText());
}

juce::Font KorvanLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    return fontForText (LookAndFeel_V4::getTextButtonFont (button, buttonHeight), button.getButtonText());
}

// Being static, this reads the typeface name from the default look-and-feel, not from the one that
// happens to draw. The font comes back unchanged when that is of another class or has no Latin
// typeface, when the font has a name of its own, or when one character of the text is not Latin.
// Such mixed text keeps the placeholder name and so gets the face getTypefaceForFont builds.
juce::Font KorvanLookAndFeel::fontForText (const juce::Font& font, const juce::String& text)
{
    const auto* defaultLookAndFeel =
        dynamic_cast<const KorvanLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());

    if (defaultLookAndFeel == nullptr || defaultLookAndFeel->latinTextTypefaceName.isEmpty() ||
        font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName() || !isLatinText (text))
        return font;

    // A copy keeps the height and style of the font; the typeface name is what changes.
    auto latin = font;
    latin.setTypefaceName (defaultLookAndFeel->latinTextTypefaceName);
    return latin;
}

// The first character that is not Latin settles the answer. An empty text counts as Latin.
bool KorvanLookAndFeel::isLatinText (const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (!MixedScriptTypeface::isLatinCharacter (*p))
            return false;

    return true;
}

juce::Typeface::Ptr KorvanLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    auto face = LookAndFeel_V4::getTypefaceForFont (font);

    // A font with a real name leaves here with its plain face. This includes the fonts that
    // fontForText has renamed, so wholly Latin text does not pass through the mixed typeface.
    if (latinTextTypefaceName.isEmpty() || font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return face;

    // Not through the typeface cache, which is in the middle of filling a place when it asks.
    auto latinFont = font;
    latinFont.setTypefaceName (latinTextTypefaceName);
    return new MixedScriptTypeface (face, juce::Font::getDefaultTypefaceForFont (latinFont));
}

void KorvanLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // LookAndFeel_V4's label, its text laid out by TextLines instead of squeezed to fit.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // During editing the text is shown by the label's editor, a child component, so drawing it
    // here as well would show it twice. The outline is still drawn at the end.
    if (!label.isBeingEdited())
    {
        // Text and outline of a disabled label fade to half; the background above keeps its full
        // strength.
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        TextLines::draw (g, label.getText(), font, area.toFloat(), label.getJustificationType());
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

// For a button 200 by 16 the font is 12 high and the tick 13.2 wide, so the text area starts at 13
// + 10 = 23 and, less 2 on the right, is 175 wide.
std::pair<juce::Font, juce::Rectangle<int>> KorvanLookAndFeel::toggleText (const juce::ToggleButton& button)
{
    // LookAndFeel_V4's sizes: the tick as high as the font, the text beside it.
    const auto fontSize = juce::jmin (toggleFontMaximum, (float)button.getHeight() * toggleFontShare);
    const auto tickWidth = fontSize * toggleTickShare;
    const auto area = button.getLocalBounds()
                          .withTrimmedLeft (juce::roundToInt (tickWidth) + toggleTickGap)
                          .withTrimmedRight (toggleRightMargin);
    return {fontForText (juce::Font (fontSize), button.getButtonText()), area};
}

// The width that toggleText takes off its area, as one sum: 13 + 10 + 2 = 25 for a button 16 high.
// Both must change together, or a width computed from this no longer fits the text.
int KorvanLookAndFeel::toggleTextIndents (const juce::ToggleButton& button)
{
    const auto fontSize = juce::jmin (toggleFontMaximum, (float)button.getHeight() * toggleFontShare);
    return juce::roundToInt (fontSize * toggleTickShare) + toggleTickGap + toggleRightMargin;
}

void KorvanLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto fontSize = juce::jmin (toggleFontMaximum, (float)button.getHeight() * toggleFontShare);
    const auto tickWidth = fontSize * toggleTickShare;
    // The tick starts 4 px in, while toggleText counts its gap from the button's left edge. In a
    // button 16 high the tick runs from 4 to 17.2 and the text begins at 23.
    drawTickBox (g, button, 4.0f, ((float)button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), highlighted, down);

    const auto [font, area] = toggleText (button);
    g.setColour (button.findColour (juce::ToggleButton::textColourId));

    // This changes the opacity of the colour set just before, so it must come after setColour.
    if (!button.isEnabled())
        g.setOpacity (0.5f);

    TextLines::draw (g, button.getButtonText(), font, area.toFloat(), juce::Justification::centredLeft);
}

//==============================================================================
double KorvanLookAndFeel::contrastRatio (juce::Colour a, juce::Colour b)
{
    // Undoes the gamma curve of sRGB, since luminances add up correctly in linear light: 128 is
    // about 0.5 of the range but gives about 0.22.
    const auto channel = [] (juce::uint8 value)
    {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    };
    // Alpha is not looked at, so a translucent colour is measured as if it were opaque. Callers
    // have to blend it with what lies behind it first.
    const auto luminance = [&channel] (juce::Colour c)
    { return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue()); };

    // Lighter over darker makes the order of the arguments irrelevant. Equal colours give 1, and
    // black with white gives 1.05 / 0.05 = 21.
    const double la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

juce::Colour KorvanLookAndFeel::readableTextColour (juce::Colour background, juce::Colour preferred)
{
    if (contrastRatio (preferred, background) >= minimumTextContrast)
        return preferred;

    // The ratios of black and of white against one background multiply to 21, so the better of the
    // two is at least the square root of 21, about 4.58. Black wins a tie.
    const juce::Colour black (0xff000000), white (0xffffffff);
    return contrastRatio (black, background) >= contrastRatio (white, background) ? black : white;
}

// Looks for the faintest text that still reaches the minimum contrast, from half strength upwards
// in steps of 0.05. When no step is enough, the text comes back unfaded, so the caller should pass
// a colour that is readable at full strength.
juce::Colour KorvanLookAndFeel::fadedTextColour (juce::Colour text, juce::Colour background)
{
    constexpr float disabledAlpha = 0.5f; // how far a disabled text would fade at most
    constexpr float step = 0.05f;

    for (float alpha = disabledAlpha; alpha < 1.0f; alpha += step)
    {
        // Blended before it is measured, because contrastRatio ignores alpha. The blend is also
        // what is returned, so the text is drawn in a solid colour that fits this background
        // alone.
        const auto faded = background.overlaidWith (text.withAlpha (alpha));

        if (contrastRatio (faded, background) >= minimumTextContrast)
            return faded;
    }

    return text;
}

// The colour the eye sees, assuming the button lies on the window's background colour: a disabled
// face is half transparent and lets it through. In the dark theme a face of grey 50 over a window
// of grey 60 comes out near 55.
juce::Colour KorvanLookAndFeel::buttonFaceColour (const juce::Button& button)
{
    const auto face = button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                                 : juce::TextButton::buttonColourId);
    const auto window = button.findColour (juce::ResizableWindow::backgroundColourId);
    return window.overlaidWith (face.withMultipliedAlpha (button.isEnabled() ? 1.0f : disabledButtonAlpha));
}

juce::Colour KorvanLookAndFeel::buttonTextColour (const juce::TextButton& button)
{
    const auto face = buttonFaceColour (button);
    const auto wanted = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                   : juce::TextButton::textColourOffId);
    // Readability comes before fading, since fadedTextColour falls back to the colour it is given.
    // Alpha is set to full because the contrast is measured without it.
    const auto text = readableTextColour (face, wanted.withAlpha (1.0f));
    return button.isEnabled() ? text : fadedTextColour (text, face);
}

void KorvanLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                      juce::TextLayout& textLayout)
{
    // The line is 2 px thick and centred on the edge, so its outer half falls outside the
    // component. The fill below starts 1 px in and leaves the inner half visible, which is why the
    // outline can be drawn first.
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), alertCorner, alertOutline);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), alertCorner);

    auto iconSize = juce::jmin (alertIconMaxSize, bounds.getHeight() + 20);

    // With extra components or more than two buttons, the box is much higher than its text; the
    // icon is then held to the height of the text.
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        iconSize = juce::jmin (iconSize, textArea.getHeight() + 50);

    // A tenth of the icon lies beyond the top left corner and is cut off by the clip region. At
    // the full size of 130 it spans -13 to 117, while the text starts at 81, so the text is drawn
    // over part of the translucent icon.
    const juce::Rectangle<int> iconRect (iconSize / -10, iconSize / -10, iconSize, iconSize);
    auto iconSpace = 0;
    const auto type = alert.getAlertType();

    if (type != juce::MessageBoxIconType::NoIcon)
    {
        iconSpace = alertIconSpace;
        juce::Path icon;
        juce::Colour colour;
        char character;

        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            const auto r = iconRect.toFloat();
            icon.addTriangle (r.getX() + r.getWidth() * 0.5f, r.getY(), r.getRight(), r.getBottom(), r.getX(),
                              r.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = findColour (alertColourId).withAlpha (alertIconAlpha);
            character = '!';
        }
        else
        {
            icon.addEllipse (iconRect.toFloat());
            // Whatever is neither a warning nor without an icon comes here; the letter alone tells
            // information from a question.
            colour = findColour (activeColourId).withAlpha (alertIconAlpha);
            character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        }

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText ({(float)iconRect.getHeight() * 0.9f, juce::Font::bold},
                              juce::String::charToString ((juce::juce_wchar) (juce::uint8)character),
                              (float)iconRect.getX(), (float)iconRect.getY(), (float)iconRect.getWidth(),
                              (float)iconRect.getHeight(), juce::Justification::centred, false);
        // The character joins the same path as the shape around it. With the even-odd rule set on
        // the next line, the overlap is left unfilled, so the character appears as a hole showing
        // the box's background.
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);
        g.setColour (colour);
        g.fillPath (icon);
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The lines were broken before this call, so the rectangle places the text without wrapping it
    // again.
    textLayout.draw (g, juce::Rectangle<int> (1 + iconSpace, 30, bounds.getWidth(),
                                              bounds.getHeight() - getAlertWindowButtonHeight() - 20)
                            .toFloat());
}

void KorvanLookAndFeel::preparePopupMenuWindow (juce::Component& newWindow)
{
    juce::LookAndFeel_V4::preparePopupMenuWindow (newWindow);
    // JUCE calls this method while it creates the window of a menu, so menus reach the log without
    // any work by the code that opens them.
    ControlLog::watchMenu (newWindow);
}

void KorvanLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.setColour (findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

void KorvanLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int, const juce::String& itemText,
                                         bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& menuBar)
{
    // Checked first, so that a disabled bar shows no highlight even under the mouse.
    if (!menuBar.isEnabled())
    {
        g.setColour (menuBar.findColour (juce::TextButton::textColourOffId).withMultipliedAlpha (0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (menuBar.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.setColour (menuBar.findColour (juce::TextButton::textColourOnId));
    }
    else
    {
        g.setColour (menuBar.findColour (juce::TextButton::textColourOffId));
    }

    TextLines::draw (g, itemText, getMenuBarFont (menuBar, 0, itemText), {0.0f, 0.0f, (float)width, (float)height},
                     juce::Justification::centred);
}

void KorvanLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    if (slider.isBar())
    {
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        // sliderPos is a pixel position, not a value. A horizontal bar fills from the left up to
        // it, a vertical one from it down to the bottom: with y 0, height 100 and sliderPos 30 the
        // filled part is 70 high.
        g.fillRect (slider.isHorizontal()
                        ? juce::Rectangle<float> ((float)x, (float)y + 0.5f, sliderPos - (float)x, (float)height - 1.0f)
                        : juce::Rectangle<float> ((float)x + 0.5f, sliderPos, (float)width - 1.0f,
                                                  (float)y + ((float)height - sliderPos)));
        return;
    }

    if (slider.isTwoValue() || slider.isThreeValue())
    {
        // Not used by the program's pages: JUCE's own pointers.
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const bool horizontal = slider.isHorizontal();
    // A horizontal slider 20 high gets a track of 5 px; at 40 a quarter would be 10 and the limit
    // of 6 applies.
    const auto trackWidth = juce::jmin (maxTrackWidth, (float)(horizontal ? height : width) * 0.25f);
    // The track starts at the low end, left or bottom, since the coloured part is drawn from start
    // to thumb. With start and end exchanged, a vertical slider would be filled from the top.
    const juce::Point<float> start (horizontal ? (float)x : (float)x + (float)width * 0.5f,
                                    horizontal ? (float)y + (float)height * 0.5f : (float)(y + height));
    const juce::Point<float> end (horizontal ? (float)(x + width) : start.x, horizontal ? start.y : (float)y);
    const juce::PathStrokeType stroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path backgroundTrack;
    backgroundTrack.startNewSubPath (start);
    backgroundTrack.lineTo (end);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.strokePath (backgroundTrack, stroke);

    const juce::Point<float> thumb (horizontal ? sliderPos : start.x, horizontal ? start.y : sliderPos);
    juce::Path valueTrack;
    valueTrack.startNewSubPath (start);
    valueTrack.lineTo (thumb);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (valueTrack, stroke);

    // The slider is recognised by its component name, so renaming the component gives it the round
    // thumb. When disabled it shows its track without a cap.
    if (slider.getName() == masterSliderName)
    {
        if (slider.isEnabled())
            drawFaderCap (g, slider, sliderPos);

        return;
    }

    const auto diameter = (float)getSliderThumbRadius (slider);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (thumb));
}

// The drawing is parsed when first needed and kept for later paints.
void KorvanLookAndFeel::drawFaderCap (juce::Graphics& g, const juce::Slider& slider, float sliderPos)
{
    if (faderCap == nullptr)
        faderCap = juce::Drawable::createFromSVG (*juce::parseXML (EmbeddedResources::findText ("slider_knob_svg")));

    if (faderCap == nullptr)
        return;

    const auto side = slider.getWidth();
    // A square as wide as the slider, centred on the position: with a width of 40 and sliderPos
    // 100 it covers 80 to 120. drawWithin keeps the proportions of the drawing.
    faderCap->drawWithin (g, juce::Rectangle<int> (0, (int)sliderPos - side / 2, side, side).toFloat(),
                          juce::RectanglePlacement::centred, 1.0f);
}

void KorvanLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                    int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                    bool drawTitleTextOnLeft)
{
    if (w * h == 0)
        return;

    g.setColour (getCurrentColourScheme().getUIColour (UIColour::windowBackground));
    g.fillAll();

    const auto font = titleBarFont (h);
    g.setFont (font);

    auto textW = font.getStringWidth (window.getName());
    auto iconW = 0;
    auto iconH = 0;

    // The test of the height also guards the division below.
    if (icon != nullptr && icon->getHeight() > 0)
    {
        iconH = (int)font.getHeight();
        // Multiplying before dividing keeps the precision of the whole numbers. In a bar 26 high
        // the font is 16.9, so a square icon of 32 px becomes 16 high and iconW is 16 + 10 = 26,
        // gap included.
        iconW = icon->getWidth() * iconH / icon->getHeight() + titleIconGap;
    }

    textW = juce::jmin (titleSpaceW, textW + iconW);
    // Centred on the whole bar, not on the title's space, and then pushed back into that space.
    // With w 400, textW 100 and a space from 10 to 210, the centred start of 150 would end at 250,
    // so the title moves to 110.
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);

    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (iconW > 0)
    {
        // An inactive window dims its icon alone: the text colour is set afterwards and brings its
        // own opacity.
        g.setOpacity (window.isActiveWindow() ? 1.0f : 0.6f);
        // iconW still contains the gap. Aligning the image to the left keeps its proportions and
        // leaves the gap empty on its right.
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH,
                           juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, false);
        textX += iconW;
        textW -= iconW;
    }

    if (window.isColourSpecified (juce::DocumentWindow::textColourId) ||
        isColourSpecified (juce::DocumentWindow::textColourId))
        g.setColour (window.findColour (juce::DocumentWindow::textColourId));
    else
        g.setColour (getCurrentColourScheme().getUIColour (UIColour::defaultText));

    g.drawText (window.getName(), textX, 0, textW, h, juce::Justification::centredLeft, true);
}

juce::Font KorvanLookAndFeel::titleBarFont (int titleBarHeight)
{
    return {(float)titleBarHeight * titleFontShare, juce::Font::plain};
}

// The new button belongs to the caller, and an unknown type gives null. The shapes may be in any
// scale, because the button fits them into its own square when it paints. The colour is read now
// and stored in the button, so a later change of theme needs new buttons.
juce::Button* KorvanLookAndFeel::createDocumentWindowButton (int buttonType)
{
    const auto colour = findColour (juce::Label::textColourId);
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment ({0.0f, 0.0f, 1.0f, 1.0f}, symbolLine);
        shape.addLineSegment ({1.0f, 0.0f, 0.0f, 1.0f}, symbolLine);
        // The same shape for both states: toggling does not change this button's look.
        return new K_DocumentWindowButton ("close", colour, shape, shape);
    }

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({0.0f, 0.5f, 1.0f, 0.5f}, symbolLine);
        return new K_DocumentWindowButton ("minimise", colour, shape, shape);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment ({0.5f, 0.0f, 0.5f, 1.0f}, symbolLine);
        shape.addLineSegment ({0.0f, 0.5f, 1.0f, 0.5f}, symbolLine);

        // The symbol for the toggled state: a square in front and the visible corner of another
        // behind it.
        juce::Path restore;
        restore.startNewSubPath (45.0f, 100.0f);
        restore.lineTo (0.0f, 100.0f);
        restore.lineTo (0.0f, 0.0f);
        restore.lineTo (100.0f, 0.0f);
        restore.lineTo (100.0f, 45.0f);
        restore.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
        // The button fills its shapes, so the lines have to be turned into outlines of their
        // thickness first; otherwise the areas they enclose would be filled.
        juce::PathStrokeType (30.0f).createStrokedPath (restore, restore);
        return new K_DocumentWindowButton ("maximise", colour, shape, restore);
    }

    return nullptr;
}

void KorvanLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (getCurrentColourScheme().getUIColour (UIColour::windowBackground));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centredLeft);
    // The size follows the font the graphics context holds at this moment, one less in height, so
    // setting another font before this line would change the tooltip's text.
    attributed.append (text, juce::Font (g.getCurrentFont().getHeight() - 1.0f, juce::Font::plain),
                       findColour (juce::TooltipWindow::textColourId));

    juce::TextLayout layout;
    layout.createLayout (attributed, (float)width);
    layout.draw (g, juce::Rectangle<float> (3.0f, 1.0f, (float)width, (float)height));
}
