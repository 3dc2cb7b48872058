#include "calibration/WooferSystemStart.h"

#include "calibration/MeasurementPreChecks.h"
#include "platform/PromptService.h"

namespace WooferSystemStart
{
namespace
{
using Check = MeasurementPreChecks::Check;

void inform (PromptService& prompts, Check check)
{
    const auto message = MeasurementPreChecks::messageFor (check);
    prompts.inform (PromptService::Icon::info, message.title, message.text);
}

// clang-format off
juce::String pairsText() { return TRANS ("Please select the woofer extenxsion and monitor pair(s) by clicking first the woofer extension icon and then click the monitor icon that used to calibrate the woofer system. Then click the Calibrate button again."); }
juce::String startText() { return TRANS ("System will sweep through all monitors. Place your microphone to the Primary listening position at ear height and make sure room is quiet when measuring."); }
juce::String micFileText() { return TRANS ("Microphone correction file could not be downloaded. You can get microphone correction file also from Korvan website. You can also use default correction file (serial 000001) as a workaround."); }
// clang-format on

/** The microphone checks after its level was measured; false when the start ends. */
bool microphoneReady (const Probe& probe, PromptService& prompts)
{
    const int level = probe.microphoneLevel();
    MeasurementPreChecks::SystemState state;
    state.adapterOnline = true;
    state.microphoneConnected = probe.microphoneConnected();
    state.microphoneLevel = level;
    const auto failure = MeasurementPreChecks::firstFailure (state);

    if (failure == Check::passed)
        return true;

    if (failure != Check::backgroundNoise)
    {
        inform (prompts, failure);
        return false;
    }

    const auto question = MeasurementPreChecks::messageFor (failure);
    return prompts.ask (question.title, question.text, TRANS ("Yes"), TRANS ("No"));
}
} // namespace

Decision check (const Probe& probe, PromptService& prompts, bool localChosen)
{
    if (!probe.pairsComplete())
    {
        prompts.ask (TRANS ("Select the woofer extension and monitor pair(s)"), pairsText(), TRANS ("OK"),
                     TRANS ("Cancel"));
        return {};
    }

    if (!probe.adapterOnline())
    {
        inform (prompts, Check::adapterOffline);
        return {};
    }

    if (probe.markMembersFindOffline())
    {
        inform (prompts, Check::loudspeakersOffline);
        return {};
    }

    if (!microphoneReady (probe, prompts))
        return {};

    if (!prompts.ask (TRANS ("Start BassWeld"), startText(), TRANS ("Start"), TRANS ("Cancel")))
        return {};

    // Asked for either optimiser, as the cloud optimiser's answer must be fresh.
    const bool serverAnswers = probe.cloudServerAnswers();
    probe.setCloudCalibration (!localChosen);

    if (localChosen)
    {
        if (!probe.microphoneFileLocal() && !probe.downloadMicrophoneFile())
        {
            prompts.inform (PromptService::Icon::warning, TRANS ("Error"), micFileText());
            return {};
        }

        return {true, true};
    }

    if (!serverAnswers)
    {
        prompts.inform (PromptService::Icon::warning, TRANS ("Cloud connection error"),
                        TRANS ("Please check your Internet connection and then press Start Calibration!"));
        return {};
    }

    return {true, false};
}
} // namespace WooferSystemStart
