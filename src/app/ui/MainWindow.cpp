#include "app/ui/MainWindow.h"

#include "resources/EmbeddedResources.h"
#include "ui/JobProgressWindow.h"
#include "ui/Utils.h"
#include "ui/WindowPlacement.h"

namespace
{
juce::Image loadIcon()
{
    size_t size = 0;
    const auto* data = EmbeddedResources::find ("window_icon_png", size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, static_cast<int> (size)) : juce::Image();
}
} // namespace

MainWindow::MainWindow (const juce::String& title, juce::PropertySet& userSettings,
                        std::unique_ptr<MainComponent> content, std::function<void()> quitProgram)
    : juce::DocumentWindow (
          title, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
          juce::DocumentWindow::allButtons, true),
      settings (userSettings), quit (std::move (quitProgram))
{
    setUsingNativeTitleBar (false);
    setIcon (loadIcon());
    giveIconToNativeWindow(); // the native window was made before the icon was set
    setTitleBarTextCentred (false);
    setContentOwned (content.release(), true);
    keepWaysOutReachable();
    setResizable (true, true);

    // Every page is laid out for content of at least this size.
    const auto frame = getContentComponentBorder();
    setResizeLimits (MainComponent::minimumWidth + frame.getLeftAndRight(),
                     MainComponent::minimumHeight + frame.getTopAndBottom(), std::numeric_limits<int>::max() / 2,
                     std::numeric_limits<int>::max() / 2);
    restoreBounds();
    Utils::SetMainWindow (this);
    setVisible (true);
}

MainWindow::~MainWindow()
{
    Utils::SetMainWindow (nullptr);
    clearContentComponent();
}

void MainWindow::parentHierarchyChanged()
{
    juce::DocumentWindow::parentHierarchyChanged();
    giveIconToNativeWindow();
}

void MainWindow::lookAndFeelChanged()
{
    juce::DocumentWindow::lookAndFeelChanged();
    keepWaysOutReachable();
}

void MainWindow::keepWaysOutReachable()
{
    if (auto* close = getCloseButton())
        JobProgressWindow::keepReachable (*close);

    if (auto* main = dynamic_cast<MainComponent*> (getContentComponent()))
        JobProgressWindow::keepReachable (main->getMenuBar());
}

void MainWindow::giveIconToNativeWindow()
{
    const auto icon = loadIcon();

    if (auto* peer = getPeer(); peer != nullptr && icon.isValid())
        peer->setIcon (icon);
}

MainComponent& MainWindow::getMainComponent()
{
    return *static_cast<MainComponent*> (getContentComponent());
}

void MainWindow::restoreBounds()
{
    juce::Array<juce::Rectangle<int>> userAreas;

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        userAreas.add (display.userArea);

    auto bounds = WindowPlacement::restore (getBounds(), WindowPlacement::StoredBounds::read (settings), userAreas,
                                            Utils::MainDisplayArea());

    // A size stored before the window had its minimum grows to it.
    if (const auto* limits = getConstrainer())
        bounds.setSize (juce::jmax (bounds.getWidth(), limits->getMinimumWidth()),
                        juce::jmax (bounds.getHeight(), limits->getMinimumHeight()));

    setBounds (bounds);
}

void MainWindow::storeBounds()
{
    WindowPlacement::store (settings, getBounds());
}

void MainWindow::activeWindowStatusChanged()
{
    repaint();
}

void MainWindow::closeButtonPressed()
{
    auto& content = getMainComponent();
    const auto* page = content.getCurrentPage();
    const bool onMainView = page != nullptr && page->getName() == PageIds::monitorController;

    // Elsewhere the close goes back to the main view, reading the last used setup again; while a
    // long job runs that would pull the devices from under it, and the close quits as on the main
    // view: the quit waits for the job's cancel (or asks first, where leaving would harm a device).
    if (!onMainView && !content.isLongJobRunning())
    {
        content.showMainPage();
        return;
    }

    storeBounds();

    if (quit)
        quit();
}

void MainWindow::storeGeometry (juce::PropertySet* settings, bool visible, juce::Rectangle<int> bounds)
{
    if (settings != nullptr && visible)
        WindowPlacement::store (*settings, bounds);
}
