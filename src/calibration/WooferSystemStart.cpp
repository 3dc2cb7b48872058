/*
 * Decides in three calls whether a woofer-system measurement may start. confirm() goes through the
 * checks that need no network and ends with the user's go, askCloud() only gathers answers and
 * shows nothing, so it can wait on another thread, and decide() turns those answers into a
 * Decision. A start that is refused shows as a callback that does not run or as a default
 * Decision.
 */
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

/** The microphone checks after its level was measured; `ready` runs unless the start ends. */
void microphoneReady (const Probe& probe, PromptService& prompts, std::function<void()> ready)
{
    MeasurementPreChecks::SystemState state;
    // Known to be true here, as confirm() has already returned if the adapter was offline.
    state.adapterOnline = true;
    state.microphoneLevel = probe.microphoneLevel();
    state.microphoneConnected = probe.microphoneConnected();
    MeasurementPreChecks::answer (state, prompts, std::move (ready));
}
} // namespace

void confirm (const Probe& probe, PromptService& prompts, std::function<void()> confirmed)
{
    if (!probe.pairsComplete())
    {
        // No answer handler is needed: either button ends this start, and the user begins again
        // with the page's button.
        prompts.ask (TRANS ("Select the woofer extension and monitor pair(s)"), pairsText(), TRANS ("OK"),
                     TRANS ("Cancel"), nullptr);
        return;
    }

    if (!probe.adapterOnline())
    {
        inform (prompts, Check::adapterOffline);
        return;
    }

    // This check also changes the members' state while it looks for an offline one, so it runs
    // only after the pairs and the adapter have passed.
    if (probe.markMembersFindOffline())
    {
        inform (prompts, Check::loudspeakersOffline);
        return;
    }

    // The callback may run after confirm() has returned. It therefore owns its copy of confirmed
    // and does not touch the probe, but it holds the prompts by reference, so these must outlive
    // the answer.
    microphoneReady (probe, prompts,
                     [&prompts, confirmed = std::move (confirmed)]
                     {
                         prompts.ask (TRANS ("Start BassWeld"), startText(), TRANS ("Start"), TRANS ("Cancel"),
                                      [confirmed] (bool start)
                                      {
                                          if (start)
                                              confirmed();
                                      });
                     });
}

CloudAnswers askCloud (const CloudProbe& probe, bool localChosen, JobStop cancel)
{
    CloudAnswers answers;
    answers.serverAnswers = probe.serverAnswers (cancel);

    // The download is tried only when the file is not found locally. For the cloud route the field
    // stays false, which does no harm because decide() does not read it there.
    if (localChosen)
        answers.microphoneFileReady = probe.microphoneFileLocal() || probe.downloadMicrophoneFile (cancel);

    return answers;
}

Decision decide (const Probe& probe, const CloudAnswers& answers, PromptService& prompts, bool localChosen)
{
    // Set before the answers are judged, so the group keeps the chosen route even when the start
    // is refused below.
    probe.setCloudCalibration (!localChosen);

    if (localChosen)
    {
        // The local route needs only the microphone file; it starts even when the server did not
        // answer.
        if (!answers.microphoneFileReady)
        {
            prompts.inform (PromptService::Icon::warning, TRANS ("Error"), micFileText());
            return {};
        }

        return {true, true};
    }

    if (!answers.serverAnswers)
    {
        prompts.inform (PromptService::Icon::warning, TRANS ("Cloud connection error"),
                        TRANS ("Please check your Internet connection and then press Start Calibration!"));
        return {};
    }

    return {true, false};
}
} // namespace WooferSystemStart
