#include "app/ui/MainWindow.h"

#include "app/ui/KorvanLookAndFeel.h"

namespace
{
constexpr int margin = 16;
constexpr int rowHeight = 20;
constexpr int titleHeight = 32;
constexpr float titleFontHeight = 22.0f;
const juce::Colour background (0xff1e1f22);
const juce::Colour text (0xffe6e6e6);
const juce::Colour offline (0xffd9534f);
const juce::Colour online (0xff5cb85c);
} // namespace

MonitorControllerPage::MonitorControllerPage (MainController* controllerToUse) : controller (controllerToUse)
{
    setName ("MonitorController");
    titleLabel.setText ("ORV4 Monitor Controller", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (titleFontHeight, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, text);
    adapterLabel.setColour (juce::Label::textColourId, text);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (adapterLabel);

    if (controller != nullptr)
        controller->networkChanged.addChangeListener (this);

    refresh();
    startTimer (refreshMs);
}

MonitorControllerPage::~MonitorControllerPage()
{
    stopTimer();

    if (controller != nullptr)
        controller->networkChanged.removeChangeListener (this);
}

void MonitorControllerPage::refresh()
{
    rows.clear();

    if (controller == nullptr || controller->getAdapterNode() == nullptr)
    {
        adapterLabel.setText ("Adapter: not started", juce::dontSendNotification);
        repaint();
        return;
    }

    const auto* node = controller->getAdapterNode();
    const bool linkOpen = controller->getEngine() != nullptr && controller->getEngine()->isLinkOpen();
    adapterLabel.setText (
        "Adapter: " + juce::String (node->isOnline() ? "online" : (linkOpen ? "connected" : "not found")) + "   " +
            node->getVersionText(),
        juce::dontSendNotification);

    for (auto* device : controller->copyDeviceList())
        rows.add (device->getName() + "   " + device->getModelName() + "   address " +
                  juce::String (device->getAddress()) + (device->isOnline() ? "   online" : "   offline"));

    repaint();
}

void MonitorControllerPage::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setFont (juce::Font (rowHeight * 0.7f));
    auto area = getLocalBounds().reduced (margin).withTrimmedTop (titleHeight + rowHeight + margin);

    if (rows.isEmpty())
    {
        g.setColour (text.withAlpha (0.6f));
        g.drawText ("No devices in the setup", area.removeFromTop (rowHeight), juce::Justification::centredLeft);
        return;
    }

    for (const auto& row : rows)
    {
        g.setColour (row.endsWith ("online") ? online : offline);
        g.drawText (row, area.removeFromTop (rowHeight), juce::Justification::centredLeft);
    }
}

void MonitorControllerPage::resized()
{
    auto area = getLocalBounds().reduced (margin);
    titleLabel.setBounds (area.removeFromTop (titleHeight));
    adapterLabel.setBounds (area.removeFromTop (rowHeight));
}

//==============================================================================
MainWindow::MainWindow (const juce::String& title, MainController* controller, juce::PropertiesFile* userSettings)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::allButtons), settings (userSettings)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MonitorControllerPage (controller), false);
    setResizable (true, false);
    restoreBounds();
}

void MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void MainWindow::restoreBounds()
{
    const int width = settings != nullptr ? settings->getIntValue ("Window_Width", defaultWidth) : defaultWidth;
    const int height = settings != nullptr ? settings->getIntValue ("Window_Height", defaultHeight) : defaultHeight;
    const bool stored = settings != nullptr && settings->containsKey ("Window_X") && settings->containsKey ("Window_Y");
    const juce::Rectangle<int> wanted (stored ? settings->getIntValue ("Window_X") : 0,
                                       stored ? settings->getIntValue ("Window_Y") : 0, juce::jmax (200, width),
                                       juce::jmax (150, height));

    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (stored && displays.getDisplayForRect (wanted) != nullptr && displays.getTotalBounds (true).intersects (wanted))
        setBounds (wanted);
    else
        centreWithSize (wanted.getWidth(), wanted.getHeight());
}

void MainWindow::storeBounds()
{
    storeGeometry (settings, isVisible(), getBounds());
}

void MainWindow::storeGeometry (juce::PropertiesFile* settings, bool visible, juce::Rectangle<int> bounds)
{
    if (settings == nullptr || !visible)
        return;

    settings->setValue ("Window_Width", bounds.getWidth());
    settings->setValue ("Window_Height", bounds.getHeight());
    settings->setValue ("Window_X", bounds.getX());
    settings->setValue ("Window_Y", bounds.getY());
}
