#include "app/ui/StartupSplash.h"

#include "app/ui/SplashPicture.h"

StartupSplash::StartupSplash()
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return;

    window = std::make_unique<juce::SplashScreen> (title, SplashPicture::make(), true);
    window->setName (title);

    // The start-up keeps the message loop busy until the main window shows: the picture is painted
    // now, not when the loop first runs.
    window->repaint();

    if (auto* peer = window->getPeer())
        peer->performAnyPendingRepaintsNow();
}

StartupSplash::~StartupSplash() = default;
