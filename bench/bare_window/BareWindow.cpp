// A bare JUCE window, the yardstick of bench/startup.sh: a program that opens one window of the
// main window's size, with JUCE's own title bar as the program has, and nothing else. Its title is
// "Bare JUCE window". It runs until it is asked to quit (SIGTERM or SIGINT).

#include "app/ui/BareXServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class BareWindow final : public juce::DocumentWindow
{
public:
    BareWindow() : juce::DocumentWindow ("Bare JUCE window", juce::Colours::black, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (false);
        centreWithSize (900, 650);
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

class BareApplication final : public juce::JUCEApplication
{
public:
    BareApplication() { prepareBareXServer(); } // as the program does, before JUCE opens the display

    const juce::String getApplicationName() override { return "Bare JUCE window"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override { window = std::make_unique<BareWindow>(); }

    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<BareWindow> window;
};
} // namespace

START_JUCE_APPLICATION (BareApplication)
