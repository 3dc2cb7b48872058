#pragma once

#include "controller/AudioState.h"
#include "controller/ControllerContext.h"

#include <functional>
#include <map>
#include <optional>

class DeviceOperations;
class Supervision;

/** What the layout page does to the devices: a dragged device plays its identification noise
    with flashing lights at the identification level of its class; a drop places it (or swaps,
    replaces, or refuses) and ends the noise; Reset Layout sends every device back to the
    UnPlaced cell; a template choice stores the layout name and the ring count; Confirm Layout
    sets the group's bass management and puts the list into layout order.

    Devices are named by serial text (the snapshot's name of a device, unique in the setup: the
    channel records of two TK subwoofers share their barcodes) and looked up by the setup's owner. The bus
    work runs on the controller thread (queued from the message thread, the completion posted
    back), so the pause after a drop never blocks the message thread. */
class LayoutOperations
{
public:
    static constexpr int dropSettleMs = 200; // between the placement and the end of the noise

    LayoutOperations (ControllerContext& context, AudioState& audio, DeviceOperations& devices,
                      Supervision& supervision);

    /** The level a dragged device of this class plays its noise at; none for other classes
        (the level stays at MainController::offLevelDb). */
    static std::optional<float> identificationLevelDb (const juce::String& className);

    /** A drag starts: the master level off, the device's noise on, its lights flashing, then its
        class's identification level. Nothing for an unknown serial text. */
    void startIdentification (const juce::String& serial, std::function<void()> done = {});

    /** A drag ended without a drop, or a drop was refused: the noise off and the lights back to
        the state before the drag. */
    void endIdentification (const juce::String& serial, std::function<void()> done = {});

    /** A device dropped on a cell. */
    struct Drop
    {
        juce::String serial;       ///< the dragged device
        juce::String targetSerial; ///< the device the cell showed ("" for an empty cell)
        int ring = 0, index = 0;   ///< the cell's place (-1 UnPlaced, -10 Not Used)
        juce::String cellName;     ///< the cell's channel name, the device's new name when not empty
        bool editLayout = false;   ///< the page's edit-layout mode
    };

    /** What a drop did. */
    enum class DropResult
    {
        unknownDevice, ///< no device has the serial text: nothing changed
        placed,        ///< placed (or swapped) and its noise ended
        replaced,      ///< edit layout: it took over an offline device of the same model
        refused        ///< edit layout onto an online device or another model: only the noise ended
    };

    void dropDevice (const Drop& drop, std::function<void (DropResult)> done = {});

    /** Every device to the UnPlaced cell (its model name back as name, "notplaced"), then
        networkChanged. Nothing is written to the setup file. */
    void resetLayout (std::function<void()> done = {});

    /** The template or room size: the layout name, then the ring count ("GridSize"), set after
        what waits before them; `done` runs once both are in the setup. */
    void chooseLayout (const juce::String& layoutName, int rings, std::function<void()> done = {});

    /** Confirm Layout: in the wizard, the active group's global crossover (85 Hz with a placed
        subwoofer, else full band) and bass management applied; then the list in layout order. */
    void confirmLayout (bool wizard, std::function<void()> done = {});

private:
    DropResult dropNow (const Drop& drop);
    void restoreAfterIdentification (KNetDevice& device);
    KNetDevice* findBySerial (const juce::String& serial) const;

    ControllerContext& context;
    AudioState& audio;
    DeviceOperations& devices;
    Supervision& supervision;
    std::map<juce::String, juce::String> statesBeforeDrag; // by serial text; controller thread only
};
