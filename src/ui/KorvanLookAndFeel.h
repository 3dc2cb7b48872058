#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's look and feel: the dark and light themes and the program's own colour ids, which
    pages of every area use for state colours (found with findColour on the painting component).
    Every window, page and dialog draws through one of two instances, one per theme: flat square
    buttons, a menu bar in the window colour, a title bar and title-bar buttons of its own, plain
    tooltips, alert icons in the state colours and the fader cap of the master level slider. */
class KorvanLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum ColourIds
    {
        foregroundColourId = 0xFE, ///< text of grid cells, lines of device and adapter pictures
        surfaceColourId = 0xFF,    ///< fill of device pictures, neutral background of state labels
        alertColourId = 0x105,     ///< mute and bypass on, offline and muted states, warning icons
        activeColourId = 0x106,    ///< group, preset and calibration on, information icons
        cautionColourId = 0x107    ///< dim on, dimmed level state
    };

    /** The default sans-serif font of both themes: metric-compatible with the font the layouts were
        drawn for, and shipped by Debian (fonts-liberation2), so text fits the same everywhere. */
    static constexpr const char* defaultSansFontName = "Liberation Sans";

    /** The component name of the master level slider, the only slider that wears the fader cap. */
    static constexpr const char* masterSliderName = "MainVolumeSlider";

    /** Builds one theme from JUCE's dark or light scheme: JUCE's dark scheme gives the dark theme,
        any other scheme the light theme. */
    explicit KorvanLookAndFeel (juce::LookAndFeel_V4::ColourScheme scheme);

    /** True for the dark theme. */
    bool isDark() const noexcept { return dark; }

    /** The "theme" setting's rule: "dark" in any case selects the dark theme, anything else light. */
    static bool isDarkThemeName (const juce::String& theme) { return theme.equalsIgnoreCase ("dark"); }

    //==============================================================================
    // Legibility: every text is drawn at a contrast of at least 4.5:1 against what lies under it
    // (the WCAG 2 contrast ratio of the two colours' relative luminances).

    static constexpr double minimumTextContrast = 4.5;

    /** (L1 + 0.05) / (L2 + 0.05) of the lighter and the darker colour, both taken as opaque. */
    static double contrastRatio (juce::Colour a, juce::Colour b);

    /** The preferred text colour where it reads well enough on the background, else black or
        white, whichever reads better. */
    static juce::Colour readableTextColour (juce::Colour background, juce::Colour preferred);

    /** A text colour faded toward the background (a disabled control's text) no further than it
        still reads at the minimum contrast. */
    static juce::Colour fadedTextColour (juce::Colour text, juce::Colour background);

    /** What a text button's face and its text are drawn in now (toggle state, enabled or not),
        over the window colour. */
    static juce::Colour buttonFaceColour (const juce::Button& button);
    static juce::Colour buttonTextColour (const juce::TextButton& button);

    /** The value track of linear sliders in the light theme: readable on the light window. */
    static constexpr juce::uint32 lightSliderTrack = 0xff007a53;

    int getDefaultScrollbarWidth() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    /** A label's font is its own, never made smaller: its text wraps. Buttons, combo boxes and
        toggles keep LookAndFeel_V4's fonts for their height (a text button's 0.6 of its height, a
        combo box's 0.85, a toggle's 0.75, each at most 16, 16 and 15) whatever their text: no text
        is ever made smaller, squeezed or cut short to fit; the layouts give each the room its text
        needs (what does not fit is for the rendered-bounds check to find). */
    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    /** The face that Latin letters, digits and signs are drawn in when the script font's own do not
        match the layouts or are missing (a fallback face with letters in wide cells, or none): a
        text of them alone ("+", "-130.0 dB", "Group 1") and each run of them inside the script's
        text ("ORV4", "dB"); "" (the default) draws every text in the default font. */
    void setLatinTextTypefaceName (const juce::String& name) { latinTextTypefaceName = name; }
    const juce::String& getLatinTextTypefaceName() const noexcept { return latinTextTypefaceName; }

    /** The default sans-serif font's typeface: the default font's face and, where there is a Latin
        text face, a MixedScriptTypeface that draws the Latin runs of every text (labels, buttons,
        combo boxes, menus, editors, painted text) in it and the script's runs in the default face. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    /** The font a text is drawn in: the font given, in the Latin text face of the default look and
        feel (which, as JUCE does, names the faces of every default font) for a text of Latin
        characters alone when it has one and the font is the default sans-serif one. */
    static juce::Font fontForText (const juce::Font& font, const juce::String& text);

    /** True when every character of the text is a Latin letter, a digit, a blank or a sign that
        the Latin face draws (MixedScriptTypeface::isLatinCharacter). */
    static bool isLatinText (const juce::String& text);

    /** LookAndFeel_V4's label and toggle button, their texts in lines that end where the text's
        language lets a line end (TextLines). */
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    /** A toggle button's text: its font and the area beside the tick it is drawn in. */
    static std::pair<juce::Font, juce::Rectangle<int>> toggleText (const juce::ToggleButton& button);

    /** How much of a toggle button's width its text does not get (the tick and the margins). */
    static int toggleTextIndents (const juce::ToggleButton& button);

    /** Where a text button's text goes at a font of that height (LookAndFeel_V4's indents), in the
        button as it is or in one of that size. */
    static juce::Rectangle<int> buttonTextArea (const juce::TextButton& button, float fontHeight);
    static juce::Rectangle<int> buttonTextArea (const juce::TextButton& button, float fontHeight,
                                                juce::Point<int> size);

    /** The width of a combo box's arrow, beside its text (LookAndFeel_V4's). */
    static constexpr int comboBoxArrowWidth = 30;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;

    /** Logs the menu's items once it takes clicks (ControlLog::watchMenu). */
    void preparePopupMenuWindow (juce::Component& newWindow) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    /** The font a window's title is drawn in, in a title bar of that height. */
    static juce::Font titleBarFont (int titleBarHeight);
    juce::Button* createDocumentWindowButton (int buttonType) override;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    void applyThemeColours();
    void drawFaderCap (juce::Graphics&, const juce::Slider&, float sliderPos);

    bool dark = true;
    juce::String latinTextTypefaceName;
    std::unique_ptr<juce::Drawable> faderCap; ///< made from the embedded drawing when first drawn

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvanLookAndFeel)
};
