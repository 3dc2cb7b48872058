#include "ui/BoxLog.h"
#include "ui/ControlLog.h"
#include "ui/DesktopTransparency.h"
#include "ui/OpenBoxes.h"
#include "ui/UniqueWindowContent.h"
#include "ui/Utils.h"
#include "ui/WindowWrapper.h"

namespace
{
/** Extra windows open inside the window they were opened from, by this much. */
constexpr int windowInset = 20;
/** A desktop panel's size, and half of it for the centre column and middle row. */
constexpr int panelWidth = 420;
constexpr int panelHeight = 180;

/** The extra windows shown so far; closed ones leave empty entries until DeleteAllWindows. */
juce::Array<juce::Component::SafePointer<juce::DocumentWindow>>& extraWindows()
{
    static juce::Array<juce::Component::SafePointer<juce::DocumentWindow>> windows;
    return windows;
}

juce::Component::SafePointer<juce::Component>& mainWindow()
{
    static juce::Component::SafePointer<juce::Component> window;
    return window;
}

juce::String uniqueKeyOf (juce::Component* content)
{
    if (auto* unique = dynamic_cast<UniqueWindowContent*> (content))
        return unique->getUniqueWindowKey();

    return {};
}

/** The open extra window that already shows content with this key, if any. */
juce::DocumentWindow* findWindowShowing (const juce::String& key)
{
    if (key.isEmpty())
        return nullptr;

    for (auto& window : extraWindows())
        if (auto* wrapper = dynamic_cast<WindowWrapper*> (window.getComponent()))
            if (uniqueKeyOf (wrapper->getContentComponent()) == key)
                return wrapper;

    return nullptr;
}

/** Empties the list of extra windows and deletes those still open, each after its content settled
    when `settle` is set (on the message thread; called from another thread it posts itself there). */
void closeAllWindows (bool settle)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr)
        return;

    if (!messageManager->isThisTheMessageThread())
    {
        juce::MessageManager::callAsync ([settle] { closeAllWindows (settle); });
        return;
    }

    // Taken out of the list first: a window opened while these settle and go waits for the next
    // call, and a call made meanwhile finds none of these left to close.
    auto windows = std::move (extraWindows());
    extraWindows().clear();

    for (auto& window : windows)
    {
        if (auto* wrapper = dynamic_cast<WindowWrapper*> (window.getComponent()); wrapper != nullptr && settle)
            wrapper->settleContent();

        delete window.getComponent();
    }
}
} // namespace

void Utils::SetMainWindow (juce::Component* window)
{
    mainWindow() = window;
}

juce::Component* Utils::PlacementWindow()
{
    if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow())
        return active;

    if (auto* main = mainWindow().getComponent(); main != nullptr && main->isOnDesktop())
        return main;

    return nullptr;
}

juce::Rectangle<int> Utils::MainDisplayArea()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return {};
}

juce::DocumentWindow* Utils::ShowInWindow (std::unique_ptr<juce::Component> content, const juce::String& title,
                                           int width, int height)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());

    if (content == nullptr)
        return nullptr;

    if (auto* open = BringWindowToFront (uniqueKeyOf (content.get())))
        return open; // the new content is not shown and goes with the unique_ptr

    const auto background =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    auto* window = new WindowWrapper (std::move (content), title, background);

    const auto* placement = PlacementWindow();
    const auto origin =
        placement != nullptr ? placement->getScreenBounds().getTopLeft() : MainDisplayArea().getTopLeft();
    window->setBounds (origin.x + windowInset, origin.y + windowInset, width, height);
    window->widenForTitle (MainDisplayArea().getWidth() - windowInset); // a device's name and numbers are long
    window->setResizable (true, false);
    window->setUsingNativeTitleBar (false);
    window->setFullScreen (false);
    window->setVisible (true);
    ControlLog::logControls (*window, "the window " + title);
    juce::Logger::writeToLog ("Window shown: " + title);

    extraWindows().add (window);
    return window;
}

juce::DocumentWindow* Utils::BringWindowToFront (const juce::String& key)
{
    auto* open = findWindowShowing (key);

    if (open != nullptr)
        open->toFront (true);

    return open;
}

void Utils::DeleteAllWindows()
{
    closeAllWindows (true);
}

void Utils::DiscardAllWindows()
{
    closeAllWindows (false);
}

juce::Array<juce::DocumentWindow*> Utils::GetOpenWindows()
{
    juce::Array<juce::DocumentWindow*> open;

    for (auto& window : extraWindows())
        if (window != nullptr)
            open.add (window.getComponent());

    return open;
}

juce::DialogWindow* Utils::ShowDialog (std::unique_ptr<juce::Component> content, const juce::String& title, int width,
                                       int height)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());

    if (content == nullptr)
        return nullptr;

    content->setSize (width, height);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour (0x00000000); // the content paints the dialog
    options.content.setOwned (content.release());
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // Taken before the dialog opens: the new dialog becomes the active window.
    const auto* placement = PlacementWindow();
    const auto area = placement != nullptr ? placement->getScreenBounds() : MainDisplayArea();

    auto* dialog = options.launchAsync();

    if (dialog != nullptr)
    {
        // The dialog keeps the size its content asked for, centred on the window it was opened from.
        auto bounds = CentredIn (area, dialog->getBounds());

        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (area))
            bounds = bounds.constrainedWithin (display->userArea);

        dialog->setBounds (bounds);
        dialog->setTitleBarTextCentred (false);
        // A dialog ends by its content's buttons or its close button: the log names it closed.
        BoxLog::watch (*dialog, title);
        OpenBoxes::add (*dialog);
    }

    return dialog;
}

juce::Rectangle<int> Utils::CentredIn (juce::Rectangle<int> area, juce::Rectangle<int> window)
{
    return window.withCentre (area.getCentre());
}

namespace
{
/** A call-out panel that owns its content and is deleted when dismissed, so that closing it at
    once (a page or the program that goes) can delete it. JUCE's own launcher keeps the panel
    inside the object that waits for its end, which only JUCE's modal manager may delete. Like
    that one, it goes when the program loses the foreground. */
class OwningCallOutBox final : public juce::CallOutBox
{
public:
    OwningCallOutBox (std::unique_ptr<juce::Component> shown, juce::Rectangle<int> target)
        : juce::CallOutBox (*shown, target, nullptr), content (std::move (shown)), watch (*this)
    {
        setVisible (true);
        enterModalState (true, nullptr, true);
    }

    /** Where the desktop would show the box's clear parts black (no compositor), they show what
        the window lay like beneath them when the box opened, or its background colour. */
    void keepOpaqueOver (juce::Component& window)
    {
        if (DesktopTransparency::isShown())
            return;

        beneath = &window;
        takeBackdrop (window);
    }

    void paint (juce::Graphics& g) override
    {
        if (backdrop.isValid())
            g.drawImageAt (backdrop, 0, 0);

        juce::CallOutBox::paint (g);
    }

    // A box that grows with its content or moves takes what lies beneath it anew.
    void resized() override
    {
        juce::CallOutBox::resized();

        if (beneath != nullptr)
            takeBackdrop (*beneath);
    }

    void moved() override
    {
        juce::CallOutBox::moved();

        if (beneath != nullptr)
            takeBackdrop (*beneath);
    }

private:
    struct ForegroundWatch final : private juce::Timer
    {
        explicit ForegroundWatch (juce::CallOutBox& panel) : box (panel) { startTimer (200); }
        ~ForegroundWatch() override { stopTimer(); }

        void timerCallback() override
        {
            if (!juce::Process::isForegroundProcess())
                box.dismiss();
        }

        juce::CallOutBox& box;
    };

    void takeBackdrop (juce::Component& window)
    {
        backdrop = juce::Image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
        juce::Graphics g (backdrop);
        g.fillAll (window.findColour (juce::ResizableWindow::backgroundColourId).withAlpha (1.0f));
        const auto area = window.getLocalArea (nullptr, getScreenBounds());
        g.drawImageAt (window.createComponentSnapshot (area, true), juce::jmax (0, -area.getX()),
                       juce::jmax (0, -area.getY()));
        repaint();
    }

    std::unique_ptr<juce::Component> content;
    ForegroundWatch watch;
    juce::Component::SafePointer<juce::Component> beneath;
    juce::Image backdrop;
};
} // namespace

juce::CallOutBox& Utils::LaunchCallOutBox (std::unique_ptr<juce::Component> content, juce::Rectangle<int> target,
                                           const juce::Component& openedFrom)
{
    auto& box = *new OwningCallOutBox (std::move (content), target);

    // Inside the window it was opened from, pointing at the target as far as that allows.
    if (auto* window = openedFrom.getTopLevelComponent(); window != nullptr && window->isOnDesktop())
    {
        box.updatePosition (target, window->getScreenBounds());
        box.keepOpaqueOver (*window);
    }

    OpenBoxes::add (box);
    return box;
}

juce::Rectangle<int> Utils::PanelBounds (juce::Rectangle<int> userArea, int position)
{
    if (position < 0 || position > 8)
        position = 0;

    const auto column = position / 3;
    const auto row = position % 3;
    const auto w = userArea.getWidth();
    const auto h = userArea.getHeight();

    const int left[] = {0, (int)(w * 0.5 - panelWidth / 2), w - panelWidth};
    const int top[] = {0, h / 2 - panelHeight / 2, h - panelHeight};

    // Offsets from the area's own corner, so that a display that is not at the origin keeps the panel.
    return {userArea.getX() + left[column], userArea.getY() + top[row], panelWidth, panelHeight};
}

void Utils::ShowPanelOnDesktop (juce::Component* panel, const juce::String&, int position)
{
    if (panel == nullptr)
        return;

    panel->setBounds (PanelBounds (MainDisplayArea(), position));
    panel->setAlwaysOnTop (true);
    panel->setVisible (true);
    panel->addToDesktop (0);
}
