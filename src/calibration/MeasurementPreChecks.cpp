/*
 * Reduces a snapshot of the system state to its first failing check and turns that into a box, a
 * question or a direct start. answer() ties the steps together: firstFailure() picks the check,
 * messageFor() supplies its words, and the prompt service shows them. Only background noise leaves
 * the user a way to go on.
 */
#include "calibration/MeasurementPreChecks.h"

#include "platform/PromptService.h"

namespace MeasurementPreChecks
{
Check firstFailure (const SystemState& state)
{
    // The order decides which box appears: with the adapter offline and the microphone missing,
    // only the adapter is reported.
    if (!state.adapterOnline)
        return Check::adapterOffline;

    if (state.groupMemberOffline)
        return Check::loudspeakersOffline;

    if (!state.microphoneConnected)
        return Check::microphoneMissing;

    if (state.microphoneLevel == -1)
        return Check::microphoneTooLow;

    // Levels other than -1 and 1 pass.
    return state.microphoneLevel == 1 ? Check::backgroundNoise : Check::passed;
}

Message messageFor (Check check)
{
    switch (check)
    {
    case Check::adapterOffline:
        return {TRANS ("KNet adapter offline"),
                TRANS ("The KNet adapter is offline, please check the USB connection and re-try.")};
    case Check::loudspeakersOffline:
        return {TRANS ("Loudspeakers Offline"),
                TRANS ("One(or more) loudspeakers are offline and calibration cannot be started, please check the "
                       "connections, power and re - try.")};
    case Check::microphoneMissing:
        return {TRANS ("Microphone not connected"),
                TRANS ("The calibration microphone is not connected, please check the connection and re-try.")};
    case Check::microphoneTooLow:
        return {TRANS ("Microphone level problem"),
                TRANS ("The microphone level is too low! There may be a connection issue, or the microphone may be "
                       "faulty.")};
    case Check::backgroundNoise:
        return {TRANS ("High background noise level"),
                TRANS ("The background noise measured by the microphone is high. Continue anyway?")};
    case Check::passed:
        break;
    }

    // Reached for passed, which has no box; answer() returns before asking for its message.
    return {};
}

void answer (const SystemState& state, PromptService& prompts, std::function<void()> passed)
{
    const auto check = firstFailure (state);

    if (check == Check::passed)
    {
        passed();
        return;
    }

    const auto message = messageFor (check);

    if (check != Check::backgroundNoise)
    {
        prompts.inform (PromptService::Icon::info, message.title, message.text);
        return;
    }

    // The callback owns passed, so it outlives this call if the answer comes later; what passed
    // itself refers to must live as long.
    prompts.ask (message.title, message.text, TRANS ("Yes"), TRANS ("No"),
                 [passed = std::move (passed)] (bool yes)
                 {
                     if (yes)
                         passed();
                 });
}
} // namespace MeasurementPreChecks
