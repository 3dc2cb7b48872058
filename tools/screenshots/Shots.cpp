#include "Shots.h"

#include "app/ui/MainComponent.h"

#include <iostream>

Shots::Shots (juce::File folderToWrite) : folder (std::move (folderToWrite)) {}

juce::Rectangle<int> Shots::pageBounds() const
{
    return MainComponent::pageArea (pass.mainContent.getWidth(), pass.mainContent.getHeight());
}

bool Shots::writesFiles() const
{
    return pass.language.isEmpty() && pass.sizeName == "start";
}

juce::String Shots::context (const juce::String& name) const
{
    return name + " [" + (pass.language.isEmpty() ? juce::String ("English") : pass.language) + ", " + pass.theme +
           ", " + pass.sizeName + " " + juce::String (pass.mainContent.getWidth()) + "x" +
           juce::String (pass.mainContent.getHeight()) + "]";
}

void Shots::check (juce::Component& c, const juce::String& name)
{
    for (const auto& offender : RenderedBounds::check (c))
        offenders.add (context (name) + ": " + offender.where + ": " + offender.what);
}

void Shots::checkInside (juce::Component& window, juce::Component& mainWindow, const juce::String& name)
{
    if (!mainWindow.getScreenBounds().contains (window.getScreenBounds()))
        offenders.add (context (name) + ": the window at " + window.getScreenBounds().toString() +
                       " reaches outside the main window at " + mainWindow.getScreenBounds().toString());
}

bool Shots::take (juce::Component& c, const juce::String& name)
{
    check (c, name);
    return !writesFiles() || writePng (c.createComponentSnapshot (c.getLocalBounds()), name);
}

bool Shots::takeImage (const juce::Image& image, const juce::Array<juce::Component*>& checked, const juce::String& name)
{
    for (auto* c : checked)
        check (*c, name);

    return !writesFiles() || writePng (image, name);
}

bool Shots::writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = folder.getChildFile (name + "-" + pass.theme + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    const bool ok = out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);

    std::cout << (ok ? "wrote " : "could not write ") << file.getFullPathName() << '\n';
    return ok;
}
