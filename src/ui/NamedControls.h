#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The controls of a window that a user can name, and where each lies on the screen: buttons by
    their text, fields by the label attached to them or the text they show when empty, and any
    control by the name a page gave it (a list, a slider, a field that shows a value); the titles
    of a menu bar; the parts a component draws itself and names (a grid cell by the serial of its
    device, a picture); the items of an open popup menu. Only what shows counts: a control that is
    hidden, or lies wholly outside its parents, is left out, and the rest is cut to what its
    parents show. Message thread only. */
namespace NamedControls
{
struct Control
{
    juce::String kind; // "button", "tick box", "field", "list", "slider", "menu", "item", "cell", "picture"
    juce::String name;
    juce::Rectangle<int> screenBounds; // the part that shows
    bool usable = true;                // enabled; for a menu item: it can be chosen or opens a menu

    bool operator== (const Control& other) const
    {
        return kind == other.kind && name == other.name && screenBounds == other.screenBounds && usable == other.usable;
    }
};

/** A component that draws named parts of its own (or is one) instead of holding a component for
    each: it lists them in its own coordinates. */
class Parts
{
public:
    struct Part
    {
        juce::String kind, name;
        juce::Rectangle<int> bounds;
    };

    virtual ~Parts() = default;
    virtual std::vector<Part> getNamedParts() const = 0;
};

/** Names the control for the log where nothing it shows names it (a list shows its choice, a
    field its value). */
void setName (juce::Component& control, const juce::String& name);

/** The name setName gave the control ("" without one). */
juce::String givenName (const juce::Component& control);

/** The named controls inside root (not root itself), in the order of the component tree. */
std::vector<Control> find (juce::Component& root);

/** The items of an open popup menu's window, in their order, with the separators left out. */
std::vector<Control> findMenuItems (juce::Component& menuWindow);

/** One control as a line: `button "Confirm Group" at 750,597 size 150x32` (", disabled" or ",
    cannot be chosen" added when it takes no click). */
juce::String describe (const Control& control);
} // namespace NamedControls
