/*
 * Checks how the controls of a window are found, named, described and logged. A window with
 * controls of many kinds is searched, and the result is compared with a table of kinds, names,
 * screen places and enabled states. The log tests build on the same search and description: a
 * window's controls become one entry with a heading and a line for each control. The last test
 * opens real popup menus, so it needs the keyboard focus and a running message loop.
 */
#include "ui/NamedControls.h"
#include "ui/ControlLog.h"
#include "ui/KorvanLookAndFeel.h"

#include "support/LogCapture.h"
#include "support/TurnMessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using Control = NamedControls::Control;

/** A component that draws a named picture of its own. */
class DrawnPicture final : public juce::Component, public NamedControls::Parts
{
public:
    // The bounds are relative to this component. Placed at (250, 160) in the panel, the part at
    // (10, 5) is expected at (260, 165) from the panel's corner.
    std::vector<Part> getNamedParts() const override { return {{"picture", "Adapter", {10, 5, 20, 10}}}; }
};

/** A window on the screen at (100, 200) with a panel at (50, 40) inside it, 300 x 200, that holds
    controls of every kind, some of which no user could name or see. */
class ControlsWindow final : public juce::Component
{
public:
    ControlsWindow()
    {
        // The window is never put on the desktop. A component without a parent counts its own
        // position as its place on the screen, so the expected places do not depend on a window
        // manager.
        setBounds (100, 200, 400, 300);
        addAndMakeVisible (panel);
        panel.setBounds (50, 40, 300, 200);

        add (confirm, {10, 10, 80, 24});
        confirm.setButtonText ("Confirm Group");
        add (hidden, {100, 10, 80, 24});
        hidden.setButtonText ("Hidden");
        // Must come after add(), which makes the control visible.
        hidden.setVisible (false);
        add (edge, {280, 10, 40, 24}); // half beyond the panel's right edge
        edge.setButtonText ("Edge");
        add (beyond, {310, 10, 40, 24}); // wholly beyond it
        beyond.setButtonText ("Beyond");
        add (store, {10, 40, 80, 24});
        store.setButtonText ("Store");
        store.setEnabled (false);
        add (renamed, {100, 40, 24, 24});
        renamed.setButtonText ("+");
        // The given name wins over the button's text: the tests look for "More", not "+".
        NamedControls::setName (renamed, "More");
        add (tick, {130, 40, 80, 24});
        tick.setButtonText ("Studio");

        add (crossover, {10, 70, 80, 24});
        NamedControls::setName (crossover, "Crossover");
        add (unnamedList, {100, 70, 80, 24});

        add (fileBox, {60, 100, 80, 24});
        panel.addAndMakeVisible (fileLabel);
        fileLabel.setText ("file:", juce::dontSendNotification);
        // Attaching on the left puts the label beside the box and moves it along, so it needs no
        // bounds of its own. The box is then listed as "file", without the label's colon.
        fileLabel.attachToComponent (&fileBox, true);
        add (search, {150, 100, 80, 24});
        search.setTextToShowWhenEmpty ("Search", juce::Colours::grey);
        add (level, {240, 100, 50, 24});
        level.setText ("-37.0 dB", juce::dontSendNotification);
        // Being editable is what makes this label a field. The caption below stays a plain label
        // and is not listed.
        level.setEditable (true, true, false);
        NamedControls::setName (level, "Level");
        add (caption, {10, 130, 80, 24});
        caption.setText ("Caption", juce::dontSendNotification);

        add (delay, {100, 130, 150, 24});
        // This style gives the slider two child buttons, which are listed as controls of their own
        // beside the slider.
        delay.setSliderStyle (juce::Slider::IncDecButtons);
        delay.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 24);
        NamedControls::setName (delay, "Delay");

        add (picture, {250, 160, 40, 20});
        NamedControls::setName (nested, "Hidden Inside");
        hidden.addAndMakeVisible (nested);
    }

    // Members are destroyed in reverse order, so the panel, declared first, outlives the controls
    // it holds.
    juce::Component panel;
    juce::TextButton confirm, hidden, edge, beyond, store, renamed;
    juce::ToggleButton tick;
    juce::ComboBox crossover, unnamedList;
    juce::TextEditor fileBox, search;
    juce::Label fileLabel, level, caption;
    juce::Slider delay;
    DrawnPicture picture;
    juce::TextEditor nested;

private:
    void add (juce::Component& control, juce::Rectangle<int> bounds)
    {
        panel.addAndMakeVisible (control);
        control.setBounds (bounds);
    }
};

/** The panel's top-left corner on the screen. */
constexpr int panelX = 100 + 50, panelY = 200 + 40;

// Returns null when no control has the name. The pointer leads into the given vector and is valid
// only as long as that vector is. A name found twice fails the test, and the later control is
// returned.
const Control* findNamed (const std::vector<Control>& controls, const juce::String& name)
{
    const Control* found = nullptr;

    for (const auto& control : controls)
        if (control.name == name)
        {
            EXPECT_EQ (found, nullptr) << name << " is listed twice";
            found = &control;
        }

    return found;
}
} // namespace

TEST (NamedControls, EveryControlAUserCanNameWhereItShowsOnTheScreen)
{
    ControlsWindow window;
    const auto controls = NamedControls::find (window);

    // Each entry gives kind, name, screen bounds and whether the control is enabled. "Edge" starts
    // at 280 in a panel 300 wide, so 20 of its 40 pixels are left.
    const Control expected[] = {
        {"button", "Confirm Group", {panelX + 10, panelY + 10, 80, 24}, true},
        {"button", "Edge", {panelX + 280, panelY + 10, 20, 24}, true}, // cut at the panel's edge
        {"button", "Store", {panelX + 10, panelY + 40, 80, 24}, false},
        {"button", "More", {panelX + 100, panelY + 40, 24, 24}, true}, // the given name, not its text
        {"tick box", "Studio", {panelX + 130, panelY + 40, 80, 24}, true},
        {"list", "Crossover", {panelX + 10, panelY + 70, 80, 24}, true},
        {"field", "file", {panelX + 60, panelY + 100, 80, 24}, true}, // by its attached label
        {"field", "Search", {panelX + 150, panelY + 100, 80, 24}, true},
        {"field", "Level", {panelX + 240, panelY + 100, 50, 24}, true},
        {"slider", "Delay", {panelX + 100, panelY + 130, 150, 24}, true},
        {"picture", "Adapter", {panelX + 260, panelY + 165, 20, 10}, true},
    };

    for (const auto& control : expected)
    {
        const auto* found = findNamed (controls, control.name);
        // Has to be an ASSERT, as the pointer is dereferenced on the next line.
        ASSERT_NE (found, nullptr) << control.name;
        EXPECT_EQ (*found, control) << NamedControls::describe (*found);
    }

    // The slider's buttons go by its name; both lie within it.
    for (const auto* name : {"Delay +", "Delay -"})
    {
        const auto* button = findNamed (controls, name);
        ASSERT_NE (button, nullptr) << name;
        // Only containment is checked, since the slider itself lays out its buttons.
        EXPECT_TRUE (window.delay.getScreenBounds().contains (button->screenBounds)) << name;
    }

    // Hidden, beyond its parent, without a name, or inside something hidden: not listed.
    for (const auto* name : {"Hidden", "Beyond", "Caption", "-37.0 dB", "Hidden Inside", "file:"})
        EXPECT_EQ (findNamed (controls, name), nullptr) << name;

    // 11 expected controls and the slider's two buttons make 13. The count catches extra entries
    // that no lookup by name would find, such as the list without a name.
    EXPECT_EQ (controls.size(), std::size (expected) + 2) << "an unnamed list or label is left out";
}

TEST (NamedControls, LinesSayKindNamePlaceSizeAndWhetherItTakesAClick)
{
    // The place may be negative and is written as it is. The closing remark depends on the kind: a
    // button that takes no click is "disabled", a menu item "cannot be chosen".
    const struct
    {
        Control control;
        const char* line;
    } cases[] = {
        {{"button", "Confirm Group", {751, 595, 150, 32}, true}, R"(button "Confirm Group" at 751,595 size 150x32)"},
        {{"button", "Store", {0, -4, 80, 24}, false}, R"(button "Store" at 0,-4 size 80x24, disabled)"},
        {{"cell", "3186689", {400, 300, 64, 56}, true}, R"(cell "3186689" at 400,300 size 64x56)"},
        {{"item", "Save", {20, 60, 180, 22}, false}, R"(item "Save" at 20,60 size 180x22, cannot be chosen)"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (NamedControls::describe (c.control), c.line);
}

TEST (ControlLog, AWindowsControlsAreOneEntryHeadedByWhatAndHowMany)
{
    ControlsWindow window;
    LogCapture log;
    ControlLog::logControls (window, "the page EditGroup");

    const auto entries = log.getLines();
    ASSERT_EQ (entries.size(), 1) << "written whole, as one entry";
    juce::StringArray lines;
    lines.addLines (entries[0]);
    // The count comes from the same search the log uses, so a control added to the window does not
    // break this test. The entry has one line more than that, for its heading.
    const auto count = static_cast<int> (NamedControls::find (window).size());
    EXPECT_EQ (lines[0], "Controls of the page EditGroup (" + juce::String (count) + "):");
    ASSERT_EQ (lines.size(), count + 1);
    // The window at (100, 200), the panel at (50, 40) and the button at (10, 10) add up to (160,
    // 250).
    EXPECT_TRUE (lines.contains (R"(  button "Confirm Group" at 160,250 size 80x24)")) << entries[0];
}

TEST (ControlLog, AMenuIsLoggedWithItsItemsOnceItTakesClicksAndNotWhenItHasGone)
{
    // A menu closes as soon as the program has no keyboard: a window of the test holds it.
    juce::Component focusHolder;
    focusHolder.setWantsKeyboardFocus (true);
    focusHolder.setBounds (0, 0, 100, 100);
    // Only a component with a window of its own or inside one can take the keyboard focus, so this
    // must come before the focus is asked for.
    focusHolder.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    focusHolder.setVisible (true);
    // The window system may grant the focus late, so it is asked for again on each turn until both
    // the component and the process have it.
    ASSERT_TRUE (turnMessageLoopUntil (
        [&focusHolder]
        {
            focusHolder.grabKeyboardFocus();
            return focusHolder.hasKeyboardFocus (true) && juce::Process::isForegroundProcess();
        }));

    // Declared before the menu that refers to it, so that it outlives the menu.
    KorvanLookAndFeel lookAndFeel (juce::LookAndFeel_V4::getDarkColourScheme());
    LogCapture log;
    juce::PopupMenu recent;
    recent.addItem (31, "Studio.tyr");
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addItem (1, "New");
    menu.addSeparator();
    menu.addItem (2, "Save", false);
    menu.addSubMenu ("Open Recent", recent);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({200, 150, 1, 1}));

    // Nothing at once: a click on the menu's window counts only after a while.
    EXPECT_EQ (log.count ("Menu shown"), 0);
    // The entry can only appear while messages are being handled, since showMenuAsync returns at
    // once.
    ASSERT_TRUE (turnMessageLoopUntil ([&log] { return log.count ("Menu shown") > 0; }));

    juce::StringArray lines;
    lines.addLines (log.getLines()[0]);
    // A heading and three items: the separator is neither counted nor listed.
    ASSERT_EQ (lines.size(), 4) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], "Menu shown (3 items):");
    EXPECT_TRUE (lines[1].startsWith (R"(  item "New" at )")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith (R"(  item "Save" at )") && lines[2].endsWith (", cannot be chosen")) << lines[2];
    // The coordinates are joined by a comma without a blank, as in "751,595", so a comma followed
    // by a blank can only begin the remark that an item cannot be chosen.
    EXPECT_TRUE (lines[3].startsWith (R"(  item "Open Recent" at )") && !lines[3].contains (", ")) << lines[3];
    juce::PopupMenu::dismissAllActiveMenus();

    // A menu that goes before it takes clicks is not logged.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({200, 150, 1, 1}));
    // Dismissed before the message loop turns again, so the menu has no time to settle.
    juce::PopupMenu::dismissAllActiveMenus();
    bool later = false;
    // Twice the settling time, so that an entry wrongly made for the dismissed menu would have
    // appeared before the count is taken.
    juce::Timer::callAfterDelay (ControlLog::menuSettleMs * 2, [&later] { later = true; });
    ASSERT_TRUE (turnMessageLoopUntil ([&later] { return later; }));
    // Still the one entry of the first menu.
    EXPECT_EQ (log.count ("Menu shown"), 1);
}
