#pragma once

#include "platform/JobStop.h"
#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

class PromptService;

/** The checks of the woofer-system page's "Start Calibration", in their order, each failing one
    shown to the user and ending the start: the pairs complete, the adapter online, every member of
    the group online, the microphone connected and its level, the user's go, then the optimiser's
    needs (the cloud server answering, or the microphone correction file at hand for the local
    optimiser). What the checks look at comes through the probe, so that they run without a
    network in tests.

    The start comes in three steps: confirm() on the message thread (up to the user's go, which
    comes with the answer),
    askCloud() on a thread of its own (the cloud's questions, which may wait seconds for a host),
    then decide() on the message thread again with what the cloud answered. */
namespace WooferSystemStart
{
/** What the cloud is asked, on the check's thread: these reach nothing of the page. */
struct CloudProbe
{
    std::function<bool (JobStop cancel)> serverAnswers;
    std::function<bool()> microphoneFileLocal; ///< the correction file of the group's microphone found
    std::function<bool (JobStop cancel)> downloadMicrophoneFile; ///< fetched into place: true
};

struct Probe
{
    std::function<bool()> pairsComplete;          ///< every woofer extension of the group paired, once each
    std::function<bool()> adapterOnline;          ///< the adapter node online
    std::function<bool()> markMembersFindOffline; ///< members to "layout" up to the first offline one: true when found
    std::function<int()> microphoneLevel;         ///< -1 too low, 1 too loud, else 0
    std::function<bool()> microphoneConnected;    ///< the adapter reports a microphone
    std::function<void (bool cloud)> setCloudCalibration; ///< the group's cloud-calibration flag
    CloudProbe cloud;
};

/** What askCloud found. */
struct CloudAnswers
{
    bool serverAnswers = false;
    bool microphoneFileReady = false; ///< the local optimiser: the correction file in place
};

struct Decision
{
    bool start = false;             ///< launch the measurement run
    bool useLocalOptimiser = false; ///< the local program, else the cloud
};

/** The checks up to the user's go (message thread): `confirmed` runs once the user said Start;
    nothing runs when a check failed or the user said No or Cancel. The probe is asked before the
    first question only. */
void confirm (const Probe& probe, PromptService& prompts, std::function<void()> confirmed);

/** The cloud's questions (any thread): the server, asked for either optimiser as the cloud
    optimiser's answer must be fresh, then for the local optimiser the microphone's file, looked
    for and else fetched. The cancel flag ends the requests. */
CloudAnswers askCloud (const CloudProbe& probe, bool localChosen, JobStop cancel);

/** The group's flag set for the optimiser chosen, then the optimiser's needs judged from the
    answers, a failing one shown (message thread). */
Decision decide (const Probe& probe, const CloudAnswers& answers, PromptService& prompts, bool localChosen);
} // namespace WooferSystemStart
