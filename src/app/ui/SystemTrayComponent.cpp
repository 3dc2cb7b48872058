#include "app/ui/SystemTrayComponent.h"

#include "app/ui/Utils.h"
#include "controller/MainController.h"
#include "resources/EmbeddedResources.h"

namespace
{
constexpr int iconSize = 32;
} // namespace

SystemTrayComponent::SystemTrayComponent (MainController& c, juce::PropertySet& userSettings,
                                          ForegroundWindow& foregroundWindow, Application app)
    : controller (c), settings (userSettings), foreground (foregroundWindow), application (std::move (app))
{
    const auto icon = makeIconImage();
    setIconImage (icon, icon);
    listen (true);
}

SystemTrayComponent::~SystemTrayComponent()
{
    listen (false);
    stopTimer();

    if (auto* open = panel.getComponent())
        delete open;
}

juce::Image SystemTrayComponent::makeIconImage()
{
    size_t size = 0;
    const auto* data = EmbeddedResources::find ("window_icon_png", size);
    auto image = data != nullptr ? juce::ImageFileFormat::loadFrom (data, size) : juce::Image();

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

void SystemTrayComponent::listen (bool on)
{
    juce::ChangeBroadcaster* sources[] = {
        &controller.volumeChanged, &controller.spareChanged,      &controller.hardwareControlChanged,
        &controller.groupChanged,  &controller.bassBypassChanged, &controller.dimChanged,
        &controller.muteChanged};

    for (auto* source : sources)
        on ? source->addChangeListener (this) : source->removeChangeListener (this);
}

void SystemTrayComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const auto toast = ToastOpenRule::readSettings (settings);
    const bool hidden = application.isUiHidden != nullptr && application.isUiHidden();

    if (!rule.shouldOpen (toast, hidden, foreground.getOwner(), controller.getCurrentVolume(),
                          source == &controller.volumeChanged))
        return;

    if (auto* open = panel.getComponent())
    {
        open->restart (toast.delaySeconds);
    }
    else
    {
        panel = new InfoPanel (controller, settings, toast.delaySeconds);
        ++panelsMade;
    }

    Utils::ShowPanelOnDesktop (panel.getComponent(), "InfoPanel", toast.location);
}

void SystemTrayComponent::mouseDown (const juce::MouseEvent&)
{
    if (application.resumeUi != nullptr)
        application.resumeUi();
}
