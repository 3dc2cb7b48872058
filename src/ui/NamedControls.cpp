/*
 * Lists the controls that show inside a component tree, each with a kind, a name, its clipped
 * screen rectangle and whether it can be used. A finder first collects the captions of the whole
 * tree, then walks it from the root down, narrowing the visible area at each level and stopping at
 * components it recognises as controls. Names come from setName first, then from an attached
 * label, then for some kinds from the control's own text. Popup menus take a separate, flat path
 * that reads their items through accessibility, as menu bar titles are read too.
 */
#include "ui/NamedControls.h"

#include <map>

namespace
{
using Control = NamedControls::Control;

/** The component property that holds a name given with setName. */
const juce::Identifier nameProperty ("controlName");

/** A label's text as a name: without the colon that ends a caption ("file:"). */
juce::String captionAsName (const juce::String& text)
{
    // The second trim removes a blank left before the colon: "Gain : " becomes "Gain :", then
    // "Gain ", then "Gain".
    return text.trim().trimCharactersAtEnd (":").trim();
}

/** The title a menu item (of a menu bar or a popup menu) goes by, and whether it can be chosen or
    opens a menu; false for what has no title (a separator). JUCE gives a menu item that can be
    neither chosen nor opened (a disabled one) no role, but its title. */
bool menuItemOf (juce::Component& component, juce::String& title, bool& usable)
{
    auto* handler = component.getAccessibilityHandler();

    if (handler == nullptr || (handler->getRole() != juce::AccessibilityRole::menuItem &&
                               handler->getRole() != juce::AccessibilityRole::ignored))
        return false;

    title = handler->getTitle().trim();
    // An item that is greyed out still returns true below, with usable false, so callers can list
    // it as such.
    usable = handler->getActions().contains (juce::AccessibilityActionType::press);
    return title.isNotEmpty();
}

// Serves one walk: captions are keyed by component address, so the tree must not change between
// construction and the end of the walk.
class Finder
{
public:
    // Captions must be complete before walking, since a label can come after its control among the
    // children.
    explicit Finder (juce::Component& root) { collectCaptions (root); }

    // The shown rectangle is in screen coordinates and already clipped by the ancestors. A button
    // 100 wide at x 350, in a parent whose visible area ends at x 400, is listed 50 wide.
    void walk (juce::Component& parent, juce::Rectangle<int> shown)
    {
        const bool menuBar = dynamic_cast<juce::MenuBarComponent*> (&parent) != nullptr;

        for (auto* child : parent.getChildren())
        {
            // Skipping a hidden component skips everything inside it as well.
            if (!child->isVisible())
                continue;

            const auto visible = child->getScreenBounds().getIntersection (shown);

            if (visible.isEmpty())
                continue;

            if (menuBar)
            {
                addMenuTitle (*child, visible);
                continue;
            }

            // Parts are added without ending the turn, so a component can offer painted parts and
            // still be a control itself or hold child controls.
            if (const auto* parts = dynamic_cast<const NamedControls::Parts*> (child))
                addParts (*child, *parts, visible);

            // Going further down would list a control's inner pieces, such as a combo box's own
            // label, as controls of their own.
            if (addControl (*child, visible))
                continue;

            walk (*child, visible);
        }
    }

    std::vector<Control> controls;

private:
    void collectCaptions (juce::Component& component)
    {
        for (auto* child : component.getChildren())
        {
            // A hidden label gives no name. When several labels are attached to one control, the
            // last one visited wins.
            if (auto* label = dynamic_cast<juce::Label*> (child))
                if (auto* control = label->getAttachedComponent(); control != nullptr && label->isVisible())
                    captions[control] = captionAsName (label->getText());

            collectCaptions (*child);
        }
    }

    juce::String givenName (const juce::Component& component) const
    {
        const auto given = NamedControls::givenName (component);

        if (given.isNotEmpty())
            return given;

        const auto caption = captions.find (&component);
        return caption != captions.end() ? caption->second : juce::String();
    }

    void add (const juce::String& kind, const juce::String& name, juce::Rectangle<int> bounds, bool usable)
    {
        // Every entry of the walk passes here, so a control without a name is silently left out,
        // as is a part or slider button clipped away entirely.
        if (name.isNotEmpty() && !bounds.isEmpty())
            controls.push_back ({kind, name, bounds, usable});
    }

    void addMenuTitle (juce::Component& item, juce::Rectangle<int> visible)
    {
        juce::String title;
        bool usable = false;

        if (menuItemOf (item, title, usable))
            add ("menu", title, visible, usable && item.isEnabled());
    }

    void addParts (juce::Component& component, const NamedControls::Parts& parts, juce::Rectangle<int> visible)
    {
        // Part bounds are relative to the component: with no scaling, a part at 10,5 in a
        // component at screen position 200,100 is listed at 210,105.
        for (const auto& part : parts.getNamedParts())
            add (part.kind, part.name, component.localAreaToGlobal (part.bounds).getIntersection (visible),
                 component.isEnabled());
    }

    /** Adds the component when it is a control; true when its children are its own business. */
    bool addControl (juce::Component& component, juce::Rectangle<int> visible)
    {
        const auto name = givenName (component);
        const bool enabled = component.isEnabled();

        if (auto* button = dynamic_cast<juce::Button*> (&component))
        {
            const auto text = name.isNotEmpty() ? name : button->getButtonText().trim();
            // A toggle button is also a juce::Button, so this branch takes both and only the kind
            // differs.
            add (dynamic_cast<juce::ToggleButton*> (button) != nullptr ? "tick box" : "button", text, visible, enabled);
            return true;
        }

        if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
        {
            // The placeholder text stands in for a missing name; what the user typed is not used.
            add ("field", name.isNotEmpty() ? name : editor->getTextToShowWhenEmpty().trim(), visible, enabled);
            return true;
        }

        if (auto* label = dynamic_cast<juce::Label*> (&component))
        {
            // Only an editable label counts as a field, named by setName or a caption and not by
            // its own text. A plain label adds nothing but still ends the descent.
            if (label->isEditableOnSingleClick() || label->isEditableOnDoubleClick())
                add ("field", name, visible, enabled);

            return true;
        }

        if (dynamic_cast<juce::ComboBox*> (&component) != nullptr)
        {
            add ("list", name, visible, enabled);
            return true;
        }

        if (dynamic_cast<juce::Slider*> (&component) != nullptr)
        {
            add ("slider", name, visible, enabled);
            // The walk does not enter a slider, so its buttons have to be added from here.
            addSliderButtons (component, name, visible);
            return true;
        }

        return false;
    }

    /** The increment and decrement buttons of a named slider, as "<slider> +" and "<slider> -". */
    void addSliderButtons (juce::Component& slider, const juce::String& name, juce::Rectangle<int> visible)
    {
        // Without this check the names would be " +" and " -", which are not empty and would pass
        // the test in add.
        if (name.isEmpty())
            return;

        for (auto* child : slider.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isVisible())
                add ("button", name + " " + button->getButtonText().trim(),
                     button->getScreenBounds().getIntersection (visible), button->isEnabled());
    }

    std::map<const juce::Component*, juce::String> captions;
};
} // namespace

void NamedControls::setName (juce::Component& control, const juce::String& name)
{
    // The name is kept in the component's own properties, so it lasts as long as the component,
    // and setting it again replaces it.
    control.getProperties().set (nameProperty, name);
}

juce::String NamedControls::givenName (const juce::Component& control)
{
    // A component that was never named has no such property, which reads as an empty string.
    return control.getProperties()[nameProperty].toString();
}

std::vector<Control> NamedControls::find (juce::Component& root)
{
    Finder finder (root);
    // The root only supplies the first clipping area; it is not tested for visibility or listed
    // itself.
    finder.walk (root, root.getScreenBounds());
    // A member of a local object is not moved by itself on return, so the move avoids copying the
    // list.
    return std::move (finder.controls);
}

std::vector<Control> NamedControls::findMenuItems (juce::Component& menuWindow)
{
    std::vector<Control> items;
    const auto shown = menuWindow.getScreenBounds();

    // Only direct children are looked at, and the items do not pass through Finder::add, so the
    // empty bounds test is repeated here.
    for (auto* child : menuWindow.getChildren())
    {
        juce::String title;
        bool usable = false;
        const auto visible = child->getScreenBounds().getIntersection (shown);

        if (child->isVisible() && !visible.isEmpty() && menuItemOf (*child, title, usable))
            items.push_back ({"item", title, visible, usable});
    }

    return items;
}

juce::String NamedControls::describe (const Control& control)
{
    // Gives lines such as: button "Mute" at 210,105 size 50x24, disabled.
    const auto& b = control.screenBounds;
    auto line = control.kind + " \"" + control.name + "\" at " + juce::String (b.getX()) + "," +
                juce::String (b.getY()) + " size " + juce::String (b.getWidth()) + "x" + juce::String (b.getHeight());

    if (!control.usable)
        line << (control.kind == "item" ? ", cannot be chosen" : ", disabled");

    return line;
}
