#include "RenderedBounds.h"

#include "app/LanguageTables.h"
#include "app/TranslationText.h"
#include "resources/EmbeddedResources.h"
#include "ui/KorvanLookAndFeel.h"
#include "ui/PaintedTexts.h"
#include "ui/TextLines.h"
#include "ui/WindowWrapper.h"

#include <cxxabi.h>
#include <memory>

namespace
{
/** Half a pixel: positions are whole pixels, text widths are not. */
constexpr float tolerance = 0.5f;

/** The most lines the look and feel lets a toggle button's text take (LookAndFeel_V4::drawToggleButton). */
constexpr int toggleMaxLines = 10;

juce::String typeName (const juce::Component& c)
{
    const auto* mangled = typeid (c).name();
    int status = 0;
    std::unique_ptr<char, void (*) (void*)> demangled (abi::__cxa_demangle (mangled, nullptr, nullptr, &status),
                                                       std::free);
    return status == 0 && demangled != nullptr ? juce::String (demangled.get()) : juce::String (mangled);
}

juce::String shownText (const juce::Component& c)
{
    if (const auto* label = dynamic_cast<const juce::Label*> (&c))
        return label->getText();

    if (const auto* button = dynamic_cast<const juce::Button*> (&c))
        return button->getButtonText();

    if (const auto* combo = dynamic_cast<const juce::ComboBox*> (&c))
        return combo->getText();

    return c.getName().isNotEmpty() ? c.getName() : c.getComponentID();
}

juce::String describe (const juce::Component& c)
{
    const auto text = shownText (c);
    return typeName (c) + (text.isNotEmpty() ? " \"" + text.replace ("\n", "\\n") + "\"" : juce::String());
}

juce::String pathOf (const juce::Component& c, const juce::Component& root)
{
    juce::String path = describe (c);

    for (const auto* p = c.getParentComponent(); p != nullptr && &c != &root; p = p->getParentComponent())
    {
        path = describe (*p) + " > " + path;

        if (p == &root)
            break;
    }

    return path;
}

juce::String sizeText (juce::Rectangle<float> area, const juce::Font& font)
{
    return juce::String (area.getWidth(), 1) + " x " + juce::String (area.getHeight(), 1) + " at " +
           juce::String (font.getHeight(), 1) + " px";
}

struct Walk
{
    juce::Component& root;
    std::vector<RenderedBounds::Offender>& found;

    /** The fonts a control's size gives it, whatever its text (LookAndFeel_V4's). */
    juce::LookAndFeel_V4 reference;

    void add (const juce::Component& c, const juce::String& what) { found.push_back ({pathOf (c, root), what}); }

    /** A text drawn condensed horizontally was squeezed to fit. */
    void checkNotSqueezed (const juce::Component& c, const juce::String& text, const juce::Font& font,
                           const juce::String& kind)
    {
        if (font.getHorizontalScale() < 1.0f)
            add (c, kind + " \"" + text.replace ("\n", "\\n") + "\" is squeezed to " +
                        juce::String (juce::roundToInt (font.getHorizontalScale() * 100.0f)) + " %");
    }

    /** A control (a button, a combo box, a toggle) in a smaller font than its size gives it, or a
        squeezed one, was made to fit. */
    void checkFontKept (const juce::Component& c, const juce::Font& font, float ownHeight)
    {
        if (font.getHeight() < ownHeight - 0.01f)
            add (c, "font made smaller to fit: " + juce::String (font.getHeight(), 1) + " px for " +
                        juce::String (ownHeight, 1) + " px");

        checkNotSqueezed (c, shownText (c), font, "text");
    }

    /** The text in the area's width and, at most maxLines lines of its font high, in the component's height. */
    void checkText (const juce::Component& c, const juce::String& text, const juce::Font& font,
                    juce::Rectangle<float> area, int maxLines, const juce::String& kind)
    {
        if (!RenderedBounds::textFits (text, font, area.withHeight ((float)c.getHeight()), maxLines))
            add (c, kind + " \"" + text.replace ("\n", "\\n") + "\" does not fit " + sizeText (area, font) +
                        (maxLines > 1 ? " on " + juce::String (maxLines) + " lines" : juce::String (" on one line")));
    }

    void checkLabel (juce::Label& label, const juce::String& text, const juce::String& kind)
    {
        auto& lf = label.getLookAndFeel();
        const auto font = lf.getLabelFont (label);
        const auto area = lf.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
        const int maxLines = juce::jmax (1, (int)(area.getHeight() / font.getHeight()));
        checkText (label, text, font, area, maxLines, kind);
        checkNotSqueezed (label, text, font, kind);
    }

    /** The texts a component paints itself (PaintedTexts), each in its box as a label's in its area. */
    void checkPaintedTexts (const juce::Component& c, const PaintedTexts& painted)
    {
        for (const auto& t : painted.getPaintedTexts())
        {
            const int maxLines = juce::jmax (1, (int)(t.area.getHeight() / t.font.getHeight()));

            if (!RenderedBounds::textFits (t.text, t.font, t.area, maxLines))
                add (c,
                     "painted text \"" + t.text.replace ("\n", "\\n") + "\" does not fit " + sizeText (t.area, t.font) +
                         (maxLines > 1 ? " on " + juce::String (maxLines) + " lines" : juce::String (" on one line")));

            if (!c.getLocalBounds().toFloat().expanded (tolerance).contains (t.area))
                add (c, "painted text \"" + t.text + "\" lies outside its component: " + t.area.toString());

            checkNotSqueezed (c, t.text, t.font, "painted text");
        }
    }

    void checkTextButton (juce::TextButton& button)
    {
        const auto font = button.getLookAndFeel().getTextButtonFont (button, button.getHeight());
        const auto area = KorvanLookAndFeel::buttonTextArea (button, font.getHeight()).toFloat();
        // On as many lines as the button's text area holds at its font (one in a button of the usual height).
        const int maxLines = juce::jmax (1, (int)(area.getHeight() / font.getHeight()));
        checkText (button, button.getButtonText(), font, area, maxLines, "button text");
        checkFontKept (button, font, reference.getTextButtonFont (button, button.getHeight()).getHeight());
    }

    void checkToggleButton (juce::ToggleButton& button)
    {
        const auto [font, area] = KorvanLookAndFeel::toggleText (button);
        const int maxLines = juce::jlimit (1, toggleMaxLines, (int)((float)area.getHeight() / font.getHeight()));
        checkText (button, button.getButtonText(), font, area.toFloat(), maxLines, "toggle text");
        // LookAndFeel_V4::drawToggleButton's font: three quarters of the height, at most 15.
        checkFontKept (button, font, juce::jmin (15.0f, (float)button.getHeight() * 0.75f));
    }

    /** Every item a combo box can show, and its text for no selection, in the box's own label. */
    void checkComboBox (juce::ComboBox& combo)
    {
        juce::Label* label = nullptr;

        for (auto* child : combo.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                label = l;

        if (label == nullptr)
            return;

        juce::StringArray texts;

        for (int i = 0; i < combo.getNumItems(); ++i)
            texts.add (combo.getItemText (i));

        if (combo.getSelectedId() == 0)
            texts.add (combo.getTextWhenNothingSelected());

        auto& lf = label->getLookAndFeel();
        const auto font = lf.getLabelFont (*label);
        const auto area = lf.getLabelBorderSize (*label).subtractedFrom (label->getLocalBounds()).toFloat();

        for (const auto& text : texts)
            checkText (combo, text, font, area, 1, "item");

        checkFontKept (combo, font, reference.getComboBoxFont (combo).getHeight());
    }

    /** A window's title in the room its title bar leaves between the title bar's buttons, as
        DocumentWindow lays it out, at the title bar's font (KorvanLookAndFeel's). */
    void checkTitle (juce::DocumentWindow& window)
    {
        const auto bar = window.getTitleBarArea();

        if (bar.isEmpty() || window.getName().trim().isEmpty())
            return;

        const auto font = KorvanLookAndFeel::titleBarFont (bar.getHeight());
        const auto room = (float)WindowWrapper::titleRoom (window);
        const auto needed = font.getStringWidthFloat (window.getName());

        if (needed > room + tolerance)
            add (window, "title \"" + window.getName() + "\" does not fit its title bar: " + juce::String (needed, 1) +
                             " for " + juce::String (room, 1) + " at " + juce::String (font.getHeight(), 1) + " px");
    }

    /** An item of a menu bar: its name on one line in its place at the bar's font. */
    void checkMenuBarItem (juce::MenuBarComponent& bar, juce::Component& item)
    {
        const int index = bar.getIndexOfChildComponent (&item);
        auto* model = bar.getModel();
        const auto text = model != nullptr ? model->getMenuBarNames()[index] : item.getName();
        const auto font = bar.getLookAndFeel().getMenuBarFont (bar, index, text);
        checkText (item, text, font, item.getLocalBounds().toFloat(), 1, "menu");
    }

    /** A control the user works: two of them must not lie over each other. */
    static bool isControl (const juce::Component& c)
    {
        return dynamic_cast<const juce::Button*> (&c) != nullptr ||
               dynamic_cast<const juce::ComboBox*> (&c) != nullptr ||
               dynamic_cast<const juce::Slider*> (&c) != nullptr ||
               dynamic_cast<const juce::TextEditor*> (&c) != nullptr;
    }

    void checkOverlaps (juce::Component& parent)
    {
        juce::Array<juce::Component*> controls;

        for (auto* child : parent.getChildren())
            if (child->isVisible() && !child->getBounds().isEmpty() && isControl (*child))
                controls.add (child);

        for (int i = 0; i < controls.size(); ++i)
            for (int j = i + 1; j < controls.size(); ++j)
                if (controls[i]->getBounds().intersects (controls[j]->getBounds()))
                    add (*controls[j], "lies over " + describe (*controls[i]) + ": " +
                                           controls[j]->getBounds().toString() + " and " +
                                           controls[i]->getBounds().toString());
    }

    static bool isViewedContent (const juce::Component& c)
    {
        const auto* viewport = c.findParentComponentOfClass<juce::Viewport>();
        return viewport != nullptr && viewport->getViewedComponent() == &c;
    }

    void visit (juce::Component& c)
    {
        // The root is drawn whether or not it is shown on the desktop.
        if ((&c != &root && !c.isVisible()) || c.getWidth() <= 0 || c.getHeight() <= 0)
            return;

        if (auto* parent = c.getParentComponent();
            parent != nullptr && &c != &root && !isViewedContent (c) &&
            !c.getProperties().getWithDefault (RenderedBounds::mayReachOutsideParent, false) &&
            !parent->getLocalBounds().contains (c.getBounds()))
            add (c,
                 "lies outside its parent: " + c.getBounds().toString() + " in " + parent->getLocalBounds().toString());

        if (auto* label = dynamic_cast<juce::Label*> (&c))
        {
            if (!label->isBeingEdited() && dynamic_cast<juce::ComboBox*> (c.getParentComponent()) == nullptr)
                checkLabel (*label, label->getText(), "text");
        }
        else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
        {
            checkToggleButton (*toggle);
        }
        else if (auto* button = dynamic_cast<juce::TextButton*> (&c))
        {
            checkTextButton (*button);
        }
        else if (auto* combo = dynamic_cast<juce::ComboBox*> (&c))
        {
            checkComboBox (*combo);
        }

        if (const auto* painted = dynamic_cast<const PaintedTexts*> (&c))
            checkPaintedTexts (c, *painted);

        if (auto* bar = dynamic_cast<juce::MenuBarComponent*> (c.getParentComponent()))
            checkMenuBarItem (*bar, c);

        if (auto* window = dynamic_cast<juce::DocumentWindow*> (&c);
            window != nullptr && !window->isUsingNativeTitleBar())
            checkTitle (*window);

        if (!isControl (c)) // a control's own parts may overlap (a slider's buttons and text box)
            checkOverlaps (c);

        for (auto* child : c.getChildren())
            visit (*child);
    }
};
} // namespace

bool RenderedBounds::textFits (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                               int maxLines)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return true;

    // Laid out as the look and feel draws it: whole units (words, or phrases of unspaced scripts)
    // on lines as wide as the area, at the font.
    const auto layout = TextLines::layOut (trimmed, font, area.getWidth());
    const int lines = layout.lines.size();
    return !layout.splitInsideAUnit && layout.widest <= area.getWidth() + tolerance && lines <= maxLines &&
           (float)lines * font.getHeight() <= area.getHeight() + tolerance;
}

std::vector<RenderedBounds::Offender> RenderedBounds::check (juce::Component& root)
{
    std::vector<Offender> found;
    Walk walk{root, found, {}};
    walk.visit (root);
    return found;
}

std::vector<RenderedBounds::Offender> RenderedBounds::checkMenu (juce::Component& menuWindow)
{
    std::vector<Offender> found;
    auto& lf = menuWindow.getLookAndFeel();

    for (auto* item : menuWindow.getChildren())
    {
        auto* handler = item->isVisible() ? item->getAccessibilityHandler() : nullptr;
        const auto text = handler != nullptr ? handler->getTitle() : juce::String();

        if (text.trim().isEmpty())
            continue; // a separator, or a component of the menu's own

        // LookAndFeel_V4::drawPopupMenuItem's text area: inside a pixel's frame and the side
        // margins, right of the tick, left of a sub-menu's arrow and a gap of 3.
        const auto area = item->getLocalBounds();
        auto r = area.reduced (1);
        r.reduce (juce::jmin (5, area.getWidth() / 20), 0);
        auto font = lf.getPopupMenuFont();
        const auto maxFontHeight = (float)r.getHeight() / 1.3f;
        // LookAndFeel_V4 draws every item a little smaller than the menu font (its own sizes).
        if (font.getHeight() > maxFontHeight)
            font.setHeight (maxFontHeight);

        r.removeFromLeft (juce::roundToInt (maxFontHeight));

        if (handler->getActions().contains (juce::AccessibilityActionType::showMenu))
            r.removeFromRight ((int)(0.6f * lf.getPopupMenuFont().getAscent()));

        r.removeFromRight (3);
        const auto width = font.getStringWidthFloat (text);
        const auto where = "menu > item \"" + text + "\"";

        if (width > (float)r.getWidth() + tolerance)
            found.push_back ({where, "menu item \"" + text + "\" does not fit the menu's width: " +
                                         juce::String (width, 1) + " for " + juce::String (r.getWidth()) + " at " +
                                         juce::String (font.getHeight(), 1) + " px"});
    }

    return found;
}

//==============================================================================
RenderedBounds::LanguageWords::LanguageWords (const Tables& tables, const juce::String& languageName)
    : language (languageName)
{
    const auto found = tables.find (language);

    if (found != tables.end())
        for (const auto& [english, translation] : found->second)
            own.insert (translation.trim());

    for (const auto& [name, table] : tables)
        for (const auto& [english, translation] : table)
        {
            others.insert (english.trim());

            if (name != language)
                others.insert (translation.trim());
        }

    // A text this language keeps as English (a name, a unit) is its own.
    if (found != tables.end())
        for (const auto& [english, translation] : found->second)
            if (english.trim() == translation.trim())
                own.insert (english.trim());
}

RenderedBounds::LanguageWords RenderedBounds::LanguageWords::ofProgram (const juce::String& setting)
{
    Tables tables;

    for (const auto& table : LanguageTables::all())
    {
        const juce::String name = juce::String (table.fileName) == "english.txt" ? "English" : table.setting;

        if (tables.count (name) != 0)
            continue;

        size_t size = 0;
        const auto* data = EmbeddedResources::findFile (table.fileName, size);

        if (data == nullptr)
            continue;

        const auto checked =
            TranslationText::check (juce::String::createStringFromData (data, static_cast<int> (size)));
        tables[name] = checked.mappings;
    }

    return LanguageWords (tables, setting.isEmpty() ? juce::String ("English") : setting);
}

bool RenderedBounds::LanguageWords::isForeign (const juce::String& text) const
{
    // A letter or two is a mark or an abbreviation ("S", "M", "C"), whatever table also has it.
    const auto trimmed = text.trim();
    return trimmed.length() > 2 && others.count (trimmed) != 0 && own.count (trimmed) == 0;
}

std::vector<RenderedBounds::Offender> RenderedBounds::checkLanguage (juce::Component& root, const LanguageWords& words)
{
    std::vector<Offender> found;

    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (&c != &root && !c.isVisible())
            return;

        juce::StringArray texts;

        if (auto* combo = dynamic_cast<juce::ComboBox*> (&c))
        {
            for (int i = 0; i < combo->getNumItems(); ++i)
                texts.add (combo->getItemText (i));

            texts.add (combo->getTextWhenNothingSelected());
        }
        else if (dynamic_cast<juce::Label*> (&c) != nullptr || dynamic_cast<juce::Button*> (&c) != nullptr ||
                 dynamic_cast<juce::DocumentWindow*> (&c) != nullptr)
        {
            texts.add (shownText (c));
        }

        if (const auto* painted = dynamic_cast<const PaintedTexts*> (&c))
            for (const auto& t : painted->getPaintedTexts())
                texts.add (t.text);

        const bool asTheDeviceNamesIt = c.getProperties().getWithDefault (keptAsItIs, false);

        for (const auto& text : texts)
            if (!asTheDeviceNamesIt && words.isForeign (text))
                found.push_back ({pathOf (c, root), "\"" + text + "\" is not " + words.getLanguage()});

        for (auto* child : c.getChildren())
            visit (*child);
    };

    visit (root);
    return found;
}
