#pragma once

#include "controller/AudioState.h"
#include "controller/ControllerContext.h"

#include <atomic>
#include <functional>

class SetupDocument;

/** The group operations of the live system: activation with the network silenced, stepping to the
    previous or next group, sending every setting again, and adding, deleting, duplicating and
    renaming groups with their data folders. */
class GroupOperations
{
public:
    static constexpr int groupSilenceMs = 150; // the network silent before the group's devices are bound

    GroupOperations (ControllerContext& context, AudioState& audio, SetupDocument& document);

    /** Closes every extra window the pages opened; the application sets it (the core knows no
        windows). Called on the message thread at the start of every activation. Set it before the
        controller is used from other threads. */
    void setCloseExtraWindows (std::function<void()> hook) { closeExtraWindows = std::move (hook); }

    /** Makes group n (1-based) active: extra windows closed at once; on the controller thread the
        level off, the network at -130 dB, a pause of groupSilenceMs, the devices bound to the
        group's models, every setting sent again and the devices muted as the group's "VolumeMute"
        says; then the requested level back. fromRemote: groupChanged; otherwise the MIDI group
        feedback; then `afterwards`, on the controller thread. A number outside 1..getGroupCount()
        (the caller's view of the groups when it asks, the setup's when the activation runs) is
        logged and changes nothing. An activation that still waits is replaced by a newer one
        (the last group asked for wins); the one that runs finishes. */
    void activateGroup (int number, bool fromRemote, std::function<void()> afterwards = {});

    /** The group asked for last while its activation waits or runs; otherwise the active one. */
    int getAskedGroupNumber() const;

    /** Once the controller thread has stopped (the shutdown, before the setup is written): an
        activation asked for but dropped by the stop is the group the setup names, so the next
        start activates the one the user asked for last. Nothing is sent. */
    void nameAskedGroup();

    /** activateGroup (asked - 1 or asked + 1, false), then groupChanged. */
    void activatePreviousGroup();
    void activateNextGroup();

    /** The adapter's group step: the previous (-1) or next (+1) group of the one asked for last,
        when there is one, then groupChanged. */
    void stepGroup (int step);

    /** For every device: a refresh broadcast [FF 04], then its settings when it plays in the group. */
    void resendAllDeviceSettings();

    /** SystemSetup::addGroup (the menu's "Add"), on the controller thread; then networkChanged. */
    void addGroup();

    /** Deletes the active group and its data folder (a folder another group of the same name
        shares is kept); the next group, for the last one the previous, becomes the active number.
        Nothing with one group or none. Then networkChanged. On the controller thread (posted from
        any other); `done` on the message thread after it. */
    void deleteActiveGroup (std::function<void()> done = {});

    /** Adds a copy of the active group with its calibration and copies its data folder to the new
        group's, and binds the devices to the copy: on the controller thread (posted from any
        other). Then networkChanged; `done` on the message thread after it. */
    void duplicateActiveGroup (std::function<void()> done = {});

    /** Prepares renaming the active group, on the setup's owner (the controller thread, or a
        caller while none runs): its data folder is copied (never moved) to the new name's and the
        setup written. 0 when the caller may rename the group (also for the same name or without a
        setup file); -1, newName set back to the current name and a log line, when another group
        bears the name or it can name no data folder (GroupFolder::hasFolder). */
    int RenameGroup (juce::String& newName);

    /** What a page's rename check is told on the message thread: whether the group may take the
        name, and the name to show (the current one when it may not). */
    using RenameDone = std::function<void (bool accepted, const juce::String& name)>;

    /** RenameGroup (newName) as the owner's work (ControllerContext::runByOwner), so that the
        message thread neither copies the folder nor writes the setup; `done` runs on the message
        thread after it, and not at all when the work was dropped (the controller's stop). */
    void renameActiveGroup (const juce::String& newName, RenameDone done);

    /** Every device's placement label recomputed from its stored position, its group membership
        kept; then networkChanged. */
    void relabelDevices();

    /** The active group's number, the number of groups and the active group's preset levels as
        the caller sees them: for a
        caller that is not the setup's owner while the controller thread runs (the keys, MIDI, a
        page), the newest snapshot that thread handed over (ControllerContext::viewedSnapshot);
        otherwise read by the caller (ControllerContext::readersTurn). */
    int getActiveGroupNumber() const;
    int getGroupCount() const;
    float getPresetLevel (int which) const;

    //==============================================================================
    // The cells' changes by serial text (GroupOperationsStates.cpp), made by the controller thread
    // (ControllerContext::runByOwner); `done` runs on the message thread after the change. Each
    // display state change announces networkChanged, so that every view shows it from the next
    // snapshot.

    /** The setup's solo and mute operations on the device of this serial text, with the LED
        frames; nothing for a serial the setup does not hold. */
    void soloDevice (const juce::String& serial, bool exclusive, std::function<void()> done = {});
    void muteDevice (const juce::String& serial, bool exclusive, std::function<void()> done = {});

    /** The device's grid cell state ("layout", "layout_flashing", ...), its picture refreshed. */
    void setDeviceLayoutState (const juce::String& serial, const juce::String& state);

    /** Every device of the active group back to "normal". */
    void clearSoloMute (std::function<void()> done = {});

    /** The active group's "ReferenceLevelActive": its levels shown in dB SPL. */
    void setReferenceLevelActive (bool on, std::function<void()> done = {});

    /** The device of this serial text, for a job that is handed it at once and runs while the
        setup stays (a firmware update); nullptr when the setup holds none. Pages name devices by
        serial and never keep this. */
    KNetDevice* findDeviceBySerialText (const juce::String& serial);

private:
    /** read (the open setup or nullptr), by the setup's owner or in a reader's turn. */
    template <typename Read> auto readSetup (Read read) const;

    void deleteActiveGroupNow();
    void duplicateActiveGroupNow();

    /** The change by the setup's owner on the controller thread, then the views told; the
        requests it hands back are sent there after. */
    void changeDisplayStates (const juce::String& name, std::function<SystemSetup::Exchange (SystemSetup&)> change,
                              std::function<void()> done = {});
    void closeExtraWindowsOnMessageThread();
    /** 1..getGroupCount(). */
    bool isGroupNumber (int number) const;
    bool queueActivation (int number, bool fromRemote, std::function<void()> afterwards);
    void activateThenTell (int number);
    void activateNow (int number, bool fromRemote);

    /** What waiting group activations have in common: a newer one replaces one that waits. */
    static constexpr const char* activationKind = "group activation";

    ControllerContext& context;
    AudioState& audio;
    SetupDocument& document;
    std::function<void()> closeExtraWindows;
    std::atomic<int> askedGroup{0}; // the group of the activation that waits or runs; 0 for none
};
