#include "app/ui/ORVv4Application.h"

#include "OrvVersion.h"

const juce::String ORVv4Application::getApplicationName()
{
    return orv::applicationName;
}

const juce::String ORVv4Application::getApplicationVersion()
{
    return orv::versionString;
}

void ORVv4Application::initialise (const juce::String&)
{
    window = std::make_unique<juce::DocumentWindow> (juce::String ("ORV4  ") + orv::versionString,
                                                     juce::Colours::black, juce::DocumentWindow::closeButton);
    window->setUsingNativeTitleBar (false);
    window->setResizable (true, false);
    window->centreWithSize (900, 650);
    window->setVisible (true);
}

void ORVv4Application::shutdown()
{
    window.reset();
}
