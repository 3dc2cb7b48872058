#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class DeviceCellActions;
class KNetDevice;

/** What a page that hosts the room grid tells the grid's cells: which kind of page it is (the
    cells draw, label and react by it), and the few services of the page the cells use. A cell finds
    its page by walking up its parents to the first component that implements this.

    Pages implement it beside their component base; the default answers suit a page that shows no
    level meters, no pair labels and takes no clicks. */
class GridHostPage
{
public:
    enum class Kind
    {
        mainControl,    ///< the main control view ("MonitorController")
        layout,         ///< the layout page ("CreateLayout")
        groupSettings,  ///< the group settings page ("EditGroup")
        calibration,    ///< the calibration page ("RoomFit")
        wooferSystem,   ///< the woofer-system calibration page ("BassWeld")
        phaseAlignment, ///< the phase alignment page
        referenceLevel, ///< the standard loudness dialog
        storing,        ///< the storing page
        other
    };

    virtual ~GridHostPage() = default;

    virtual Kind getGridPageKind() const = 0;

    /** The main control view: the user setting "ShowLevelMeter" (default off). */
    virtual bool isLevelMeterSettingOn() const { return false; }

    /** A copy of the setup's device list, taken under the controller's state lock (the pair
        labels of the phase alignment and woofer-system pages number the partners in it). */
    virtual std::vector<KNetDevice*> copySetupDeviceList() const { return {}; }

    /** What presses, drags and drops on the page's cells do; nullptr: nothing. */
    virtual DeviceCellActions* getDeviceCellActions() { return nullptr; }

    /** The nearest page around the component (the component itself included), or nullptr. */
    static GridHostPage* find (juce::Component* component)
    {
        for (auto* c = component; c != nullptr; c = c->getParentComponent())
            if (auto* page = dynamic_cast<GridHostPage*> (c))
                return page;

        return nullptr;
    }

    /** The kind of the nearest page, Kind::other when there is none. */
    static Kind kindAround (juce::Component* component)
    {
        auto* page = find (component);
        return page != nullptr ? page->getGridPageKind() : Kind::other;
    }
};
