/*
 * Puts the tray icon up where there is a tray and turns snapshot announcements into toast panels.
 * Each announcement passes a filter on its change bits, then the open rule, and then either
 * restarts the open panel or makes a new one. The panel is held by a SafePointer, which turns null
 * when the panel is deleted elsewhere.
 */
#include "app/ui/SystemTrayComponent.h"

#include "controller/MainController.h"
#include "resources/EmbeddedResources.h"
#include "ui/Utils.h"

namespace
{
constexpr int iconSize = 32;
} // namespace

SystemTrayComponent::SystemTrayComponent (MainController& c, SnapshotPublisher& publisher,
                                          juce::PropertySet& userSettings, ForegroundWindow& foregroundWindow,
                                          Application app)
    : controller (c), snapshots (publisher), settings (userSettings), foreground (foregroundWindow),
      application (std::move (app))
{
    // JUCE's icon puts itself on the desktop; without a tray that is a window nobody sees, whose
    // repaint timer JUCE runs at the display's refresh rate all the same.
    if (application.hasTray != nullptr && application.hasTray())
    {
        const auto icon = makeIconImage();
        setIconImage (icon, icon);
    }
    else
    {
        removeFromDesktop();
    }

    // The callback captures this, so the subscription must not outlast the component.
    subscription =
        snapshots.subscribe ([this] (const auto& snapshot, auto changes) { followSnapshot (snapshot, changes); });
}

SystemTrayComponent::~SystemTrayComponent()
{
    // Ended first, so that no snapshot can open a new panel while the rest is taken down.
    subscription.reset();
    stopTimer();

    // The SafePointer does not own the panel: one still open has to be deleted here.
    if (auto* open = panel.getComponent())
        delete open;
}

juce::Image SystemTrayComponent::makeIconImage()
{
    size_t size = 0;
    const auto* data = EmbeddedResources::find ("window_icon_png", size);
    auto image = data != nullptr ? juce::ImageFileFormat::loadFrom (data, size) : juce::Image();

    // Missing or undecodable picture data both end here: a green disc, 32 - 2 * 2 = 28 pixels
    // across, stands in for the icon.
    if (image.isNull())
    {
        image = juce::Image (juce::Image::ARGB, iconSize, iconSize, true);
        juce::Graphics g (image);
        g.setColour (juce::Colour (0xff5cb85c));
        g.fillEllipse (image.getBounds().toFloat().reduced (2.0f));
        return image;
    }

    return image.rescaled (iconSize, iconSize, juce::Graphics::highResamplingQuality);
}

void SystemTrayComponent::followSnapshot (const ControllerSnapshot& snapshot, SnapshotPublisher::Changes changes)
{
    using P = SnapshotPublisher;
    constexpr auto followed = P::volumeChange | P::spareChange | P::hardwareControlChange | P::groupChange |
                              P::bassBypassChange | P::dimChange | P::muteChange;

    // Other changes stop here, before the settings are read or the foreground window is asked for.
    if ((changes & followed) == 0)
        return;

    const auto toast = ToastOpenRule::readSettings (settings);
    // Without the callback the window counts as showing.
    const bool hidden = application.isUiHidden != nullptr && application.isUiHidden();

    // The rule is asked even while a panel is open; when it refuses, that panel is not restarted
    // and runs out its time.
    if (!rule.shouldOpen (toast, hidden, foreground.getOwner(), snapshot.audio.level, (changes & P::volumeChange) != 0))
        return;

    if (auto* open = panel.getComponent())
    {
        open->restart (toast.delaySeconds);
    }
    else
    {
        panel = new InfoPanel (controller, snapshots, settings, toast.delaySeconds);
        ++panelsMade;
    }

    // Done for a restarted panel too, so a changed location setting takes effect at the next
    // announcement.
    Utils::ShowPanelOnDesktop (panel.getComponent(), "InfoPanel", toast.location);
}

void SystemTrayComponent::mouseDown (const juce::MouseEvent&)
{
    if (application.resumeUi != nullptr)
        application.resumeUi();
}
