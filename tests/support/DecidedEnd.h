#pragma once

#include "calibration/WooferSystemOptimisationEnd.h"

#include <gtest/gtest.h>

#include <optional>

/** The end of a woofer-system optimisation on a target that applies at once: the scripted prompts
    answer inside the call, so `done` has had the outcome when it returns, and so it is returned. */
namespace DecidedEnd
{
using Outcome = WooferSystemOptimisationEnd::Outcome;

inline Outcome finish (WooferSystemOptimisation::Result result, const juce::String& failureReason,
                       bool userPressedCancel, WooferSystemOptimisationTarget& target, PromptService& prompts)
{
    std::optional<Outcome> told;
    WooferSystemOptimisationEnd::finish (result, failureReason, userPressedCancel, target, prompts,
                                         [&told] (const Outcome& o) { told = o; });
    EXPECT_TRUE (told.has_value()) << "the end told nothing";
    return told.value_or (Outcome{});
}

/** The end of the job as it ran (the job, and so its target, outlive the call). */
inline Outcome finish (const WooferSystemOptimisation& job, bool userPressedCancel, PromptService& prompts)
{
    return finish (job.getResult(), job.getFailureReason(), userPressedCancel, job.getTarget(), prompts);
}
} // namespace DecidedEnd
