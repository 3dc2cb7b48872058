#include "app/ui/StartupSplash.h"

#include "app/ui/SplashPicture.h"
#include "ui/BoxLog.h"

namespace
{
/** juce::SplashScreen that says in the log when it has gone. */
class SplashWindow final : public juce::SplashScreen
{
public:
    SplashWindow() : juce::SplashScreen (StartupSplash::title, SplashPicture::make(), true) {}

    ~SplashWindow() override
    {
        // Off the screen before the line says it is closed.
        setVisible (false);
        BoxLog::waitUntilOffScreen();
        juce::Logger::writeToLog (juce::String ("Window closed: ") + StartupSplash::title);
    }
};
} // namespace

StartupSplash::StartupSplash()
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return;

    auto* shown = new SplashWindow();
    window = shown;

    // The start-up keeps the message loop busy until the main window shows: the picture is painted
    // now, not when the loop first runs.
    shown->repaint();

    if (auto* peer = shown->getPeer())
        peer->performAnyPendingRepaintsNow();
}

StartupSplash::~StartupSplash()
{
    stopTimer();
    delete window.getComponent(); // a quit before it went
}

void StartupSplash::logShown() const
{
    if (window != nullptr)
        juce::Logger::writeToLog (juce::String ("Window shown: ") + title);
}

void StartupSplash::closeLater()
{
    if (window != nullptr)
        startTimer (closeDelayMs);
}

void StartupSplash::timerCallback()
{
    stopTimer();

    if (window != nullptr)
        window->deleteAfterDelay (juce::RelativeTime::seconds (minimumVisibleSeconds), true);
}
