#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class PromptService;

/** The checks before a measurement with the microphone, in their order: the adapter online, every
    loudspeaker of the group online, the microphone connected, its level not too low, the
    background not too loud (a question the user may answer with "Yes"). The calibration pages ask
    them before a run starts, and the room run again before a further listening position. */
namespace MeasurementPreChecks
{
struct SystemState
{
    bool adapterOnline = false;
    bool groupMemberOffline = false;
    bool microphoneConnected = false;
    int microphoneLevel = 0; ///< MainController::checkMicrophoneLevel: -1 too low, 1 too loud, else 0
};

enum class Check
{
    passed,
    adapterOffline,
    loudspeakersOffline,
    microphoneMissing,
    microphoneTooLow,
    backgroundNoise // a question: the run goes on when the user answers "Yes"
};

/** The first check that does not pass, or passed. */
Check firstFailure (const SystemState& state);

struct Message
{
    juce::String title, text; ///< translated
};

/** The box of a failed check (the question's title and text for backgroundNoise). */
Message messageFor (Check check);

/** What the checks of this state come to for the user: `passed` runs at once when they all pass,
    or once the user answered "Yes" to the background question; otherwise the first failing
    check's box is shown (information icon) and nothing runs. Message thread. */
void answer (const SystemState& state, PromptService& prompts, std::function<void()> passed);
} // namespace MeasurementPreChecks
