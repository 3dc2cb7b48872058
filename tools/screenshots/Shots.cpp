/*
 * Checks laid-out JUCE components and writes their pictures as PNG files, one pass of language,
 * theme and window size at a time. setPass has to come first, since the offender texts, the file
 * paths and the decision to write all read the current pass. take and takeImage run the checks
 * before any writing, and the findings gather in one list that later passes add to. Their return
 * value speaks of the writing alone, so a caller must read the offenders as well.
 */
#include "Shots.h"

#include "app/ui/Language.h"
#include "app/ui/MainComponent.h"
#include "ui/KorvanLookAndFeel.h"

#include <iostream>

namespace
{
/** The main control view's shots begin with this. */
const char* const mainViewShot = "mainview";
} // namespace

Shots::Shots (juce::File folderToWrite) : folder (std::move (folderToWrite)) {}

juce::Rectangle<int> Shots::pageBounds() const
{
    // Only the width and height of the pass's content count here; its position is not used.
    return MainComponent::pageArea (pass.mainContent.getWidth(), pass.mainContent.getHeight());
}

void Shots::setPass (Pass newPass)
{
    pass = std::move (newPass);
    // Read from pass, because newPass has just been moved from. The words must be rebuilt with
    // each pass, or check would compare against the previous language.
    words = std::make_unique<RenderedBounds::LanguageWords> (RenderedBounds::LanguageWords::ofProgram (pass.language));
}

bool Shots::writesFiles (const juce::String& name) const
{
    // A prefix match, so a name such as "mainview-menu" is also written at the minimum size.
    return pass.sizeName == "start" || name.startsWith (mainViewShot);
}

juce::String Shots::languageName() const
{
    // The result serves as folder name, as counter key and as the value compared with
    // Utils::LanguageInUse(), so its spelling must match there.
    return pass.language.isEmpty() ? juce::String ("English") : pass.language;
}

juce::String Shots::context (const juce::String& name) const
{
    return name + " [" + languageName() + ", " + pass.theme + ", " + pass.sizeName + " " +
           juce::String (pass.mainContent.getWidth()) + "x" + juce::String (pass.mainContent.getHeight()) + "]";
}

void Shots::check (juce::Component& c, const juce::String& name)
{
    // Counts calls, whatever they find: a component checked twice under one language adds two.
    ++checkedByLanguage[languageName()];

    // A page built on settings of another language would put that language's table in.
    if (Utils::LanguageInUse() != languageName())
        offenders.add (context (name) + ": built in " + Utils::LanguageInUse() + ", not in " + languageName());

    // A page drawn in JUCE's own look and feel would be measured with other fonts and drawing.
    if (dynamic_cast<KorvanLookAndFeel*> (&c.getLookAndFeel()) == nullptr)
        offenders.add (context (name) + ": drawn in JUCE's look and feel, not the program's");

    for (const auto& offender : RenderedBounds::check (c))
        offenders.add (context (name) + ": " + offender.where + ": " + offender.what);

    // Null until the first setPass.
    if (words != nullptr)
        for (const auto& offender : RenderedBounds::checkLanguage (c, *words))
            offenders.add (context (name) + ": " + offender.where + ": " + offender.what);
}

void Shots::checkMenu (juce::Component& menuWindow, const juce::String& name)
{
    // Menus are not added to checkedByLanguage, and their language is not checked.
    for (const auto& offender : RenderedBounds::checkMenu (menuWindow))
        offenders.add (context (name) + ": " + offender.where + ": " + offender.what);
}

void Shots::checkInside (juce::Component& window, juce::Component& mainWindow, const juce::String& name)
{
    // Screen coordinates make two separate desktop windows comparable; a window that just touches
    // the edge still counts as inside.
    if (!mainWindow.getScreenBounds().contains (window.getScreenBounds()))
        offenders.add (context (name) + ": the window at " + window.getScreenBounds().toString() +
                       " reaches outside the main window at " + mainWindow.getScreenBounds().toString());
}

bool Shots::take (juce::Component& c, const juce::String& name)
{
    check (c, name);
    return !writesFiles (name) || writePng (c.createComponentSnapshot (c.getLocalBounds()), name);
}

bool Shots::takeImage (const juce::Image& image, const juce::Array<juce::Component*>& checked, const juce::String& name)
{
    for (auto* c : checked)
        check (*c, name);

    return !writesFiles (name) || writePng (image, name);
}

bool Shots::writePng (const juce::Image& image, const juce::String& name)
{
    // Each language's pictures in a folder of its own; the English ones, which the documents
    // show, also in the folder itself.
    const auto languageFolder = folder.getChildFile (languageName());
    const bool atStart = pass.sizeName == "start";
    // With no language set, theme "dark" and name "mainview", the start size gives
    // English/mainview-dark.png plus mainview-dark.png, the minimum size only
    // English/minimum/mainview-dark.png.
    juce::Array<juce::File> files{(atStart ? languageFolder : languageFolder.getChildFile (pass.sizeName))
                                      .getChildFile (name + "-" + pass.theme + ".png")};

    if (pass.language.isEmpty() && atStart)
        files.add (folder.getChildFile (name + "-" + pass.theme + ".png"));

    bool ok = true;

    for (const auto& file : files)
    {
        file.getParentDirectory().createDirectory();
        // FileOutputStream appends to an existing file, so an old picture left in place would stay
        // in front of the new one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        const bool written = out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
        std::cout << (written ? "wrote " : "could not write ") << file.getFullPathName() << '\n';
        // One failure makes the result false, yet the remaining files are still tried.
        ok = ok && written;
    }

    return ok;
}
