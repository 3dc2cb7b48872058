#include "controller/ControllerPhaseAlignmentTarget.h"

#include "controller/CalibrationService.h"
#include "controller/ControllerInternals.h"
#include "controller/ControllerSnapshot.h"
#include "network/KNetAdapterNode.h"

#include <type_traits>

namespace
{
/** Runs a pair operation on the controller thread while the worker waits: no supervision cycle
    or other command talks on the bus in between. The default result when it did not run. */
template <typename Operation> auto onBus (MainController& controller, Operation operation)
{
    auto& context = ControllerInternals::context (controller);
    using Result = decltype (operation (controller.getCalibration()));

    if constexpr (std::is_void_v<Result>)
    {
        context.runOnBus ("Phase alignment step", [&] { operation (controller.getCalibration()); });
    }
    else
    {
        Result result{};
        context.runOnBus ("Phase alignment step", [&] { result = operation (controller.getCalibration()); });
        return result;
    }
}
} // namespace

ControllerPhaseAlignmentTarget::ControllerPhaseAlignmentTarget (MainController& c) : controller (c) {}

std::vector<PhaseAlignmentTarget::Device> ControllerPhaseAlignmentTarget::copyDevices()
{
    std::vector<Device> devices;

    for (const auto& device : controller.makeSnapshot().devices)
        devices.push_back ({device.serial, device.className, device.hasModel && device.inGroup, device.online,
                            device.pairedWith, device.timesOffline});

    return devices;
}

void ControllerPhaseAlignmentTarget::setLayoutState (const juce::String& serial, const juce::String& state)
{
    controller.setDeviceLayoutState (serial, state);
}

void ControllerPhaseAlignmentTarget::applyVolume (float levelDb)
{
    controller.applyVolume (levelDb);
}

void ControllerPhaseAlignmentTarget::resendAllDeviceSettings()
{
    controller.resendAllDeviceSettings();
}

void ControllerPhaseAlignmentTarget::soloPair (const juce::String& subwooferSerial)
{
    onBus (controller, [&subwooferSerial] (CalibrationService& c) { c.soloSyncTunePair (subwooferSerial); });
}

bool ControllerPhaseAlignmentTarget::routePair()
{
    return onBus (controller, [] (CalibrationService& c) { return c.routeSyncTunePair(); });
}

bool ControllerPhaseAlignmentTarget::playPair (int phase)
{
    // The adapter's replies counted with the step still held: any later one was read after the
    // phase went out.
    return onBus (controller,
                  [this, phase] (CalibrationService& c)
                  {
                      const bool played = c.playSyncTunePair (phase);
                      repliesAtTrial = adapterReplies();
                      return played;
                  });
}

bool ControllerPhaseAlignmentTarget::storePhase (int phase)
{
    return onBus (controller, [phase] (CalibrationService& c) { return c.setSyncTunePhase (phase); });
}

void ControllerPhaseAlignmentTarget::clearPair()
{
    onBus (controller, [] (CalibrationService& c) { c.clearSyncTunePair(); });
}

void ControllerPhaseAlignmentTarget::clearSoloMute()
{
    controller.clearSoloMute();
}

PhaseAlignmentTarget::Microphone ControllerPhaseAlignmentTarget::readMicrophone()
{
    const auto* adapter = controller.getAdapterNode();

    if (adapter == nullptr)
        return {};

    // The level is the one the supervision's last adapter ping brought: a level the adapter gave
    // before the trial phase went out is that of the phase before.
    return {adapter->isMicrophonePresent(), adapter->getMicrophoneLevelDb(), adapterReplies() != repliesAtTrial};
}

uint32_t ControllerPhaseAlignmentTarget::adapterReplies() const
{
    const auto* adapter = controller.getAdapterNode();
    return adapter != nullptr ? adapter->getEventRepliesRead() : 0;
}
