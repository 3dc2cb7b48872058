/*
 * Gives the reference level run and the loudness page their access to the controller. Reads of the
 * group and the devices come from a snapshot, and changes to the group or a device model are sent
 * as commands that look their object up again when they run. The remaining calls are handed on to
 * the controller, which must outlive this object.
 */
#include "controller/ControllerReferenceLevelTarget.h"

#include "controller/ControllerSnapshot.h"
#include "controller/MainController.h"
#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"
#include "setup/SystemSetup.h"

ControllerReferenceLevelTarget::ControllerReferenceLevelTarget (MainController& c) : controller (c) {}

ReferenceLevelTarget::Loudness ControllerReferenceLevelTarget::readLoudness()
{
    // Read from the snapshot: a plain read never waits behind the controller thread's cycles and
    // sequences.
    Loudness loudness;
    // The group pointer below points into this snapshot, so the snapshot has to stay in scope
    // while the values are copied. Without an active group the default Loudness is returned.
    const auto snapshot = controller.makeSnapshot();

    if (const auto* group = snapshot.activeGroup())
        loudness = {group->loudnessSignal, group->loudnessTarget, group->loudnessCalibrated};

    return loudness;
}

void ControllerReferenceLevelTarget::storeLoudness (const Loudness& loudness)
{
    // By the setup's owner: at once where the caller may own it, posted from the message thread
    // while the controller thread runs.
    controller.changeSetup (
        [loudness] (SystemSetup& setup)
        {
            // The group is the one active when the command runs, which may be later than the call;
            // with none active the values are dropped.
            if (auto* group = setup.getActiveGroup())
                group->setLoudness (loudness.signalLufs, loudness.targetSplDb, loudness.calibratedDb);
        });
}

void ControllerReferenceLevelTarget::supervise()
{
    controller.supervise();
}

std::vector<ReferenceLevelTarget::Device> ControllerReferenceLevelTarget::copyDevices()
{
    std::vector<Device> devices;

    for (const auto& device : controller.makeSnapshot().devices)
        devices.push_back ({device.serial, device.className, device.layoutState, device.inGroup, device.online});

    return devices;
}

void ControllerReferenceLevelTarget::showSoloed (const juce::String& serial)
{
    // The setup's solo that keeps the others: "normal" members muted, the rest as they are.
    controller.soloDevice (serial, false);
    controller.requestNetworkRefresh();
}

void ControllerReferenceLevelTarget::applyVolume (float levelDb)
{
    controller.applyVolume (levelDb);
}

void ControllerReferenceLevelTarget::setReferenceNoise (const juce::String& serial, bool on)
{
    // Serial and switch are captured by value because the command may run after this call has
    // returned, when the caller's string may be gone.
    controller.changeSetup (
        [serial, on] (SystemSetup& setup)
        {
            auto* device = setup.getDeviceNamed (serial);

            // An unknown serial and a device without a model both end in the log line, and the
            // caller is not told.
            if (auto* model = device != nullptr ? device->getModel() : nullptr)
                model->setReferenceNoise (on);
            else
                juce::Logger::writeToLog ("Reference noise " + juce::String (on ? "on" : "off") + ": no device " +
                                          serial);
        });
}

int ControllerReferenceLevelTarget::readMicrophoneSpl()
{
    int level = 0, peak = 0;
    // The level is used only when the controller reports a reading; otherwise the result is -999,
    // so a caller must check for it before calculating with the level. The peak is fetched because
    // the call asks for it, then discarded.
    return controller.getMicrophoneLevels (level, peak) ? level : noMicrophoneSpl;
}

void ControllerReferenceLevelTarget::setPresetLevel1 (float levelDb)
{
    controller.setPresetLevel (1, levelDb);
}

void ControllerReferenceLevelTarget::setReferenceLevelActive (bool on)
{
    controller.setReferenceLevelActive (on);
}

void ControllerReferenceLevelTarget::clearSoloMute()
{
    controller.clearSoloMute();
}
