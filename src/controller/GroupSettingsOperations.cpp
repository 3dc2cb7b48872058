/*
 * Reads the active group's settings out of a snapshot for display and carries each edit back into
 * the setup as a change that may have to wait its turn. The edits go through changeGroup, which
 * finds the setup and its active group when the change runs and hands both to a small lambda; with
 * no group the lambda is skipped. Edits that report an outcome share a flag between the change and
 * its completion. Reading works on the snapshot alone, so a page sees an edit once a later
 * snapshot holds it.
 */
#include "controller/GroupSettingsOperations.h"

#include "controller/GroupSettingsChoices.h"
#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"

#include <algorithm>

namespace
{
constexpr int bassManagementCrossoverHz = 85;

// Membership is kept in the model, so a device without one counts as outside the group.
bool isMemberOfGroup (const KNetDevice& device)
{
    auto* model = device.getModel();
    return model != nullptr && model->isGroupOn();
}

/** The model names of the active group's members in list order, up to the first of a model
    without extended phase linearity (that one included). */
juce::StringArray memberModelNames (const SystemSetup& setup)
{
    juce::StringArray names;

    for (int i = 0; i < setup.getNumDevices(); ++i)
    {
        auto* device = setup.getDevice (i);

        if (device == nullptr || !isMemberOfGroup (*device))
            continue;

        names.add (device->getModelName());

        // The first other model already settles needsRecalibration, so later members are not
        // collected. With members Q203A, another model and Q205A, the list holds two names.
        if (!GroupSettingsChoices::offersPhaseLinearity (device->getModelName()))
            break;
    }

    return names;
}

// Unlike memberModelNames, this looks past members of other models: a group whose first member is
// another model and whose second is a Q205A gives true here.
bool hasPhaseLinearityMember (const SystemSetup& setup)
{
    for (int i = 0; i < setup.getNumDevices(); ++i)
        if (auto* device = setup.getDevice (i); device != nullptr && isMemberOfGroup (*device) &&
                                                GroupSettingsChoices::offersPhaseLinearity (device->getModelName()))
            return true;

    return false;
}
} // namespace

GroupSettingsOperations::GroupSettingsOperations (ControllerContext& c) : context (c) {}

// The change captures the context, not this object, and looks the group up when it runs. An edit
// that had to wait therefore lands in the group active at that moment, not necessarily the one
// active when the edit was made.
void GroupSettingsOperations::changeGroup (const juce::String& name, GroupChange change, Done done)
{
    context.changeSetup (
        name,
        [&c = context, change = std::move (change)]
        {
            if (auto* setup = c.getSetup())
                if (auto* group = setup->getActiveGroup())
                    change (*setup, *group);
        },
        std::move (done));
}

GroupSettingsOperations::Values GroupSettingsOperations::read (const ControllerSnapshot& snapshot)
{
    Values values;

    // Without a setup the caller gets the defaults of Values, with hasGroup false.
    if (!snapshot.hasSetup)
        return values;

    // These values do not depend on a group and are filled even when none is active; the group's
    // own fields then keep their defaults.
    values.groupCount = static_cast<int> (snapshot.groups.size());
    values.gridSize = snapshot.gridSize;
    values.storedVolume = snapshot.storedLevel;
    values.roomLength = snapshot.roomLength;
    values.roomWidth = snapshot.roomWidth;
    values.roomHeight = snapshot.roomHeight;
    values.inputSelectable = snapshot.groupRules.inputSelectable;

    const auto* group = snapshot.activeGroup();

    if (group == nullptr)
        return values;

    values.hasGroup = true;
    values.name = group->name;
    values.description = group->description;
    values.calibrationStatus = group->calibrationStatus;
    values.crossoverHz = group->crossoverHz;
    values.globalBassManagement = group->globalBassManagement;
    values.inputType = group->effectiveInputMode;
    values.systemDelayMs = group->systemDelayMs;
    values.sensitivityDb = group->sensitivityDb;
    values.delayCompensation = group->groupDelayCompensation;
    values.delayMaximumMs = snapshot.groupRules.delayMaximumMs;
    // The same question as the file's setup-walking helper, asked of the snapshot's devices,
    // because a page must not walk the setup.
    values.hasPhaseLinearityMember =
        std::any_of (snapshot.devices.begin(), snapshot.devices.end(),
                     [] (const ControllerSnapshot::Device& device)
                     { return device.inGroup && GroupSettingsChoices::offersPhaseLinearity (device.modelName); });
    values.hasSubwoofer = snapshot.groupRules.hasSubwoofer;
    values.bassManagementActive = snapshot.bassManagementActive;
    values.fullBandSubwoofer = snapshot.groupRules.fullBandSubwoofer;
    return values;
}

void GroupSettingsOperations::setGlobalCrossover (int hz, Done done)
{
    // The crossover is passed on as given, without the range check that keepStoredCrossoverGlobal
    // makes.
    changeGroup (
        "Group crossover", [hz] (SystemSetup&, SpeakerGroup& group) { group.setCrossoverMode (hz, true); },
        std::move (done));
}

void GroupSettingsOperations::keepStoredCrossoverGlobal (Done done)
{
    changeGroup (
        "Group crossover",
        [] (SystemSetup&, SpeakerGroup& group)
        {
            int hz = 0;
            bool global = false;
            group.getCrossoverMode (hz, global);

            // A crossover out of every model's range (a hand-edited file) is never sent: the
            // nearest value of the list takes its place.
            if (!GroupSettingsChoices::isSendableCrossover (hz))
            {
                // Logged before hz is overwritten, so the line names both values: a stored 120
                // becomes 100, while 72 passes the test above and goes on unchanged.
                juce::Logger::writeToLog ("The stored crossover " + juce::String (hz) + " Hz is replaced by " +
                                          juce::String (GroupSettingsChoices::nearestListCrossover (hz)) + " Hz");
                hz = GroupSettingsChoices::nearestListCrossover (hz);
            }

            group.setCrossoverMode (hz, true);
        },
        std::move (done));
}

void GroupSettingsOperations::setIndividualBassManagement (Done done)
{
    // Nothing is sent, but it comes after any crossover change still on its way.
    changeGroup (
        "Group bass management",
        [] (SystemSetup&, SpeakerGroup& group)
        {
            int hz = 0;
            bool global = false;
            // setCrossoverMode takes the crossover and the flag together, so the stored crossover
            // is read first and handed back; otherwise clearing the flag would overwrite it. The
            // flag read here is not used.
            group.getCrossoverMode (hz, global);
            group.setCrossoverMode (hz, false);
        },
        std::move (done));
}

void GroupSettingsOperations::setInputMode (int mode, Done done)
{
    // The setup makes this change, yet changeGroup still asks for an active group, so the call is
    // skipped without one.
    changeGroup (
        "Group input", [mode] (SystemSetup& setup, SpeakerGroup&) { setup.setGroupInputType (mode); },
        std::move (done));
}

void GroupSettingsOperations::setDelayCompensation (int mode, std::function<void (bool recalibrationDue)> done)
{
    // The change writes the flag and the completion reads it, possibly after this method has
    // returned, so it lives in shared storage. It stays false when no group is active.
    auto due = std::make_shared<bool> (false);
    changeGroup (
        "Group phase linearity",
        [mode, due] (SystemSetup& setup, SpeakerGroup& group)
        {
            group.setGroupDelayCompensation (mode);
            juce::String calibratedBy, status;
            group.getCalibrationTexts (calibratedBy, status);
            // Any status text other than notCalibratedText, compared without regard to case,
            // counts as calibrated. A calibrated group then needs another model or at least three
            // members to be due: two Q203A alone give false.
            const bool calibrated = !status.equalsIgnoreCase (SpeakerGroup::notCalibratedText);
            *due = GroupSettingsChoices::needsRecalibration (calibrated, memberModelNames (setup));
        },
        [due, done = std::move (done)]
        {
            // Calling an empty std::function throws, so the default argument has to be caught
            // here.
            if (done != nullptr)
                done (*due);
        });
}

void GroupSettingsOperations::resendDelayCompensation()
{
    changeGroup ("Group phase linearity",
                 [] (SystemSetup& setup, SpeakerGroup& group)
                 {
                     int mode = 0;
                     group.getGroupDelayCompensation (mode);

                     // Modes 2 (on) and 1 (off) are set again; any other value, such as the
                     // initial 0, is left alone, and so is a group in which no member offers the
                     // feature.
                     if (hasPhaseLinearityMember (setup) && (mode == GroupSettingsChoices::phaseLinearityOn ||
                                                             mode == GroupSettingsChoices::phaseLinearityOff))
                         group.setGroupDelayCompensation (mode);
                 });
}

void GroupSettingsOperations::setSystemDelay (int ms)
{
    changeGroup ("Group delay", [ms] (SystemSetup& setup, SpeakerGroup&) { setup.setSystemDelay (ms); });
}

void GroupSettingsOperations::setSensitivity (float dB)
{
    changeGroup ("Group sensitivity", [dB] (SystemSetup& setup, SpeakerGroup&) { setup.setGroupSensitivity (dB); });
}

void GroupSettingsOperations::setGroupName (const juce::String& name, Done done)
{
    // The name is copied into the lambda because the change may run after the caller's string is
    // gone.
    changeGroup (
        "Group name", [name] (SystemSetup&, SpeakerGroup& group) { group.setName (name); }, std::move (done));
}

void GroupSettingsOperations::setDescription (const juce::String& description, Done done)
{
    changeGroup (
        "Group description", [description] (SystemSetup&, SpeakerGroup& group) { group.setDescription (description); },
        std::move (done));
}

void GroupSettingsOperations::toggleMembership (const juce::String& serial, std::function<void (bool toggled)> done)
{
    // Stays false for an unknown serial, a class that takes no part or a missing group. True means
    // that membership was toggled, whether the device joined or left.
    auto toggled = std::make_shared<bool> (false);
    changeGroup (
        "Group membership",
        [serial, toggled] (SystemSetup& setup, SpeakerGroup& group)
        {
            auto* device = setup.getDeviceNamed (serial);

            if (device == nullptr)
                return;

            const auto& traits = device->getModelTraits();

            // The branches are tried in order, so a model that answers to more than one trait is
            // handled by the first match.
            if (traits.isSubwoofer())
            {
                // Asked before the toggle, so the answers describe the group without this change.
                // The 85 Hz is set only when there is neither a subwoofer nor active bass
                // management, which keeps a crossover already in use from being overwritten.
                if (!setup.hasSubwoofer() && !setup.isBassManagementActive())
                    group.setCrossoverMode (bassManagementCrossoverHz, true);

                setup.toggleGroupMembership (device);
                *toggled = true;
            }
            else if (traits.isDigitalInterface())
            {
                setup.toggleGroupMembership (device);
                // Comes after the toggle so that the routing is updated with the new membership in
                // place.
                setup.updateDigitalRouting();
                *toggled = true;
            }
            else if (traits.playsMonitor() || traits.isWooferExtension())
            {
                setup.toggleGroupMembership (device);
                *toggled = true;
            }
        },
        [toggled, done = std::move (done)]
        {
            if (done != nullptr)
                done (*toggled);
        });
}
