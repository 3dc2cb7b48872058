#pragma once

#include "devices/SpeakerGroup.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

class DeviceModel;
class SystemSetup;

/** The groups (presets) of a setup: the list, 1-based (group n is entry n - 1), and the operations
    that add, copy, name and remove groups. The number of the active group is the setup's
    ("Active_Group"); binding the devices to a group is the setup's too (SystemSetup::setActiveGroup).

    The setup owns one. The list is changed by the setup's owner alone (the controller thread); none
    of these touches a data folder. A removed group is kept out of the list until the setup is
    cleared, since its models may still be sending. */
class SetupGroups
{
public:
    explicit SetupGroups (SystemSetup& owner) : setup (owner) {}

    SetupGroups (const SetupGroups&) = delete;
    SetupGroups& operator= (const SetupGroups&) = delete;

    /** The number of groups. */
    int getCount() const { return static_cast<int> (groups.size()); }

    /** Group n (1-based); nullptr outside 1..getCount(). */
    SpeakerGroup* getGroup (int number) const;

    /** Appends a group; the setup owns it from then on. Returns it. */
    SpeakerGroup* appendGroup (std::unique_ptr<SpeakerGroup> group);

    /** Removes and returns group n (1-based); nullptr outside the list. "Active_Group" is left
        for the caller to set. */
    std::unique_ptr<SpeakerGroup> takeGroup (int number);

    /** Destroys every group, the list's and the removed ones, each list last entry first. */
    void clear();

    /** Adds a group and makes it active. The first group is a default group ("Group") with a model
        for every device; a later one copies the active group without its calibration, after a
        pause, and is named "Group_" and a number no other group bears. Then the group's routing
        and bass management. */
    void addGroup();

    /** addGroup in two steps, for a caller that releases its lock for the pause between them: the
        copy of the active group appended (true; then newGroupPauseMs, then activateAppendedGroup),
        or, without groups, the first group made complete (false). */
    bool appendCopyOfActiveGroup();
    void activateAppendedGroup();

    /** Adds a copy of the active group with its calibration (or, without groups, a first default
        group), names it as nameNewGroup does and makes it the active number, every device pointed
        at its model there; nothing is sent. */
    void duplicateGroup();

    /** Gives the active group (the new one) the first name "Group_<k>" no other group bears, k
        starting at the number of groups. */
    void nameNewGroup();

    /** Takes the active group out of the list: the next group (for the last one the previous
        one) becomes the active number. Every device is pointed at its model of the new active
        group (nothing is sent; no model: none). Nothing without groups. */
    void removeActiveGroup();

    /** When a group other than the active one bears the name: name becomes the active group's
        name and the result is -1; otherwise 0. */
    int resetNewNameIfTaken (juce::String& name) const;

    /** True when a group other than group n bears the name, in any case: the groups' data folders
        are named after them, and a file system that ignores case would give both one folder. */
    bool isNameTakenByOtherGroup (const juce::String& name, int number) const;

    /** Points every device at its model (same serial text) of the active group, or at nothing
        when the group has none for it; sends nothing. */
    void pointDevicesAtActiveGroup();

    /** The group's first model of each serial text: devices are bound through it, never by a
        walk of the members for each device. */
    using ModelsBySerialText = std::map<juce::String, DeviceModel*>;
    static ModelsBySerialText modelsBySerialText (const SpeakerGroup& group);

    static constexpr const char* newGroupNamePrefix = "Group_";
    static constexpr int newGroupPauseMs = 100; // after a copied group is appended

private:
    void addFirstGroup();
    void routeNewGroup (bool firstGroup);
    void pause (int ms) const;

    SystemSetup& setup;
    std::vector<std::unique_ptr<SpeakerGroup>> groups;
    std::vector<std::unique_ptr<SpeakerGroup>> retiredGroups; // removed, kept while the setup lives

    JUCE_LEAK_DETECTOR (SetupGroups)
};
