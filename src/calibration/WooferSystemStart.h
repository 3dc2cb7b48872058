#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class PromptService;

/** The checks of the woofer-system page's "Start Calibration", in their order, each failing one
    shown to the user and ending the start: the pairs complete, the adapter online, every member of
    the group online, the microphone connected and its level, the user's go, then the optimiser's
    needs (the cloud server answering, or the microphone correction file at hand for the local
    optimiser). What the checks look at comes through the probe, so that they run without a
    network in tests. Message thread. */
namespace WooferSystemStart
{
struct Probe
{
    std::function<bool()> pairsComplete;          ///< every woofer extension of the group paired, once each
    std::function<bool()> adapterOnline;          ///< the adapter node online
    std::function<bool()> markMembersFindOffline; ///< members to "layout" up to the first offline one: true when found
    std::function<int()> microphoneLevel;         ///< -1 too low, 1 too loud, else 0
    std::function<bool()> microphoneConnected;    ///< the adapter reports a microphone
    std::function<bool()> cloudServerAnswers;
    std::function<void (bool cloud)> setCloudCalibration; ///< the group's cloud-calibration flag
    std::function<bool()> microphoneFileLocal;            ///< the correction file of the group's microphone found
    std::function<bool()> downloadMicrophoneFile;         ///< fetched into place: true
};

struct Decision
{
    bool start = false;             ///< launch the measurement run
    bool useLocalOptimiser = false; ///< the local program, else the cloud
};

/** Runs the checks; the local optimiser when localChosen. */
Decision check (const Probe& probe, PromptService& prompts, bool localChosen);
} // namespace WooferSystemStart
