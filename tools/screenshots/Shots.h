#pragma once

#include "RenderedBounds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

/** Where the screenshot run's shots go. Every shot passes the rendered-bounds check in the current
    pass (a language, a theme and a size of the main window), and shows the pass's language: the
    translation table in use is the pass's, and no text shown is another language's. The passes at
    the main window's start size also write it as "<language>/<name>-<theme>.png" into the folder,
    the English ones "<name>-<theme>.png" as well; the passes at the minimum size write the main
    control view alone, as "<language>/minimum/<name>-<theme>.png". */
class Shots
{
public:
    /** One pass over the windows. */
    struct Pass
    {
        juce::String language;            ///< the "language" setting of its translation table
        juce::String theme;               ///< "dark" or "light"
        juce::String sizeName;            ///< "start" or "minimum"
        juce::Rectangle<int> mainContent; ///< the main window's content in this pass
    };

    explicit Shots (juce::File folder);

    void setPass (Pass newPass);

    /** The pass's look and feel: JUCE's default while the pass runs. A main window, which puts in
        its own theme and takes it out again when it goes, is followed by usePassLookAndFeel. */
    void setLookAndFeel (juce::LookAndFeel* passLookAndFeel) { lookAndFeel = passLookAndFeel; }
    void usePassLookAndFeel() const { juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel); }
    const Pass& getPass() const { return pass; }
    const juce::String& theme() const { return pass.theme; }

    /** The page area of the main window in this pass (below the menu bar, above the logo strip). */
    juce::Rectangle<int> pageBounds() const;

    /** Whether this pass writes the PNG file of the shot (every shot at the start size, the main
        control view at the minimum size too). */
    bool writesFiles (const juce::String& name) const;

    /** Checks the component as it is laid out and, when the pass writes files, writes its picture. */
    bool take (juce::Component& c, const juce::String& name);

    /** Checks each component and writes the picture (which shows them all) when the pass writes files. */
    bool takeImage (const juce::Image& image, const juce::Array<juce::Component*>& checked, const juce::String& name);

    /** Checks the component as it is laid out, without a picture (a state the pictures do not show). */
    void checkOnly (juce::Component& c, const juce::String& name) { check (c, name); }

    /** Checks the items of an open pop-up menu (RenderedBounds::checkMenu). */
    void checkMenu (juce::Component& menuWindow, const juce::String& name);

    /** Checks that the window (a box or a panel on the desktop) lies inside the main window. */
    void checkInside (juce::Component& window, juce::Component& mainWindow, const juce::String& name);

    /** An offender the check of a shot found beyond the rendered bounds (what is wrong with it). */
    void addOffender (const juce::String& name, const juce::String& what)
    {
        offenders.add (context (name) + ": " + what);
    }

    /** Writes the picture alone (nothing to check). */
    bool writePng (const juce::Image& image, const juce::String& name);

    /** The offenders of every pass so far, one line each. */
    const juce::StringArray& getOffenders() const { return offenders; }

    /** The windows, boxes and panels checked so far, by language. */
    const std::map<juce::String, int>& getCheckedByLanguage() const { return checkedByLanguage; }

private:
    void check (juce::Component& c, const juce::String& name);
    juce::String context (const juce::String& name) const;

    juce::String languageName() const;

    juce::File folder;
    Pass pass;
    juce::LookAndFeel* lookAndFeel = nullptr;
    std::unique_ptr<RenderedBounds::LanguageWords> words; ///< of the pass's language
    juce::StringArray offenders;
    std::map<juce::String, int> checkedByLanguage;
};
