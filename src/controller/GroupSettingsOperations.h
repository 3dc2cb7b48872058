#pragma once

#include "controller/ControllerContext.h"

#include <juce_core/juce_core.h>

#include <functional>

/** What the group settings page and the group summary panel read of the active group and change
    in it: a change goes into the group, its member models and, through them, to the online
    devices, in the order the page made them. Devices are named by serial text, and the pages read
    the values from their snapshot (read()), so they keep no pointer into the setup and never walk
    it. Message thread (or any thread that does not own the setup).

    A change that sends is made at once while no controller thread runs and nothing waits for it,
    and otherwise handed to the controller thread (ControllerContext::changeSetup): the page reads
    the group back in the change's `done`, which runs on the message thread once the change was
    made. */
class GroupSettingsOperations
{
public:
    /** The active group's settings and what the page's enabling rules need, read in one go. */
    struct Values
    {
        bool hasGroup = false;
        int groupCount = 0;
        juce::String name, description;
        juce::String calibrationStatus{"Not calibrated!"};
        int crossoverHz = 85;
        bool globalBassManagement = true;
        int inputType = 4; ///< the effective input mode: 1 digital, otherwise analog
        int systemDelayMs = 0;
        float sensitivityDb = 0.0f;
        int delayCompensation = 2;
        int delayMaximumMs = 10;      ///< the delay headroom of the group's members
        bool inputSelectable = false; ///< a Q210A, or a device whose model takes input 1 from an AES channel
        bool hasPhaseLinearityMember = false;
        bool hasSubwoofer = false, bassManagementActive = false, fullBandSubwoofer = false;
        int gridSize = 7;
        float storedVolume = -90.0f; ///< the setup's "Volume"
        double roomLength = 4.0, roomWidth = 3.0, roomHeight = 2.5;
    };

    using Done = std::function<void()>;

    explicit GroupSettingsOperations (ControllerContext& context);

    /** The values as the snapshot (the controller's latest) holds them: a page reads them there,
        never the setup the controller thread may be changing. */
    static Values read (const ControllerSnapshot& snapshot);

    /** The crossover list or "Global": the crossover for every member that has one, global on. */
    void setGlobalCrossover (int hz, Done done = {});

    /** "Global" while the list shows no value (a crossover from a hand-edited file): global on,
        the stored crossover kept and sent again when a member takes it (full band or within the
        list's range), otherwise the list's nearest value instead. */
    void keepStoredCrossoverGlobal (Done done = {});

    /** "Individual": the global flag cleared; nothing is sent. */
    void setIndividualBassManagement (Done done = {});

    /** "Digital" (1) or "Analog" (4): the group's input mode, every device's membership for it,
        the digital routing (digital only) and bass management. Nothing without a group. */
    void setInputMode (int mode, Done done = {});

    /** The phase-linearity list: the group's delay compensation for every member. True when the
        calibrations are due again (GroupSettingsChoices::needsRecalibration), told to `done`. */
    void setDelayCompensation (int mode, std::function<void (bool recalibrationDue)> done = {});

    /** The page opens: the stored delay compensation sent again when a member offers it and the
        mode is on or off. */
    void resendDelayCompensation();

    void setSystemDelay (int ms);

    /** The group's and every member's sensitivity; each member sends its stored level again. */
    void setSensitivity (float dB);

    /** The name and the description send nothing; they change after what waits before them, and
        `done` runs once they are in the group. */
    void setGroupName (const juce::String& name, Done done = {});
    void setDescription (const juce::String& description, Done done = {});

    /** Ctrl+click on a cell: the device joins or leaves the active group as its class allows (a
        subwoofer joining a group without bass management brings a global 85 Hz; an interface
        updates the digital routing). `done` hears true when it changed membership for a class that
        takes part; false for an unknown serial or a class that does not. */
    void toggleMembership (const juce::String& serial, std::function<void (bool toggled)> done = {});

private:
    using GroupChange = std::function<void (SystemSetup&, SpeakerGroup&)>;

    void changeGroup (const juce::String& name, GroupChange change, Done done = {});

    ControllerContext& context;
};
