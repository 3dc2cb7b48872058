#pragma once

#include "calibration/WooferSystemOptimisationEnd.h"

#include <gtest/gtest.h>

#include <optional>

/** The end of a woofer-system optimisation and the outcome it decides on (the scripted prompts
    answer inside the call); `done` gets the outcome as the end gives it. */
namespace DecidedEnd
{
using Outcome = WooferSystemOptimisationEnd::Outcome;
using Done = WooferSystemOptimisationEnd::Done;

inline Outcome taken (const std::optional<Outcome>& decided)
{
    EXPECT_TRUE (decided.has_value()) << "the end decided nothing";
    return decided.value_or (Outcome{});
}

inline Outcome finish (const WooferSystemOptimisation& job, bool userPressedCancel, PromptService& prompts,
                       Done done = {})
{
    std::optional<Outcome> decided;
    WooferSystemOptimisationEnd::finish (job, userPressedCancel, prompts, std::move (done),
                                         [&decided] (const Outcome& o) { decided = o; });
    return taken (decided);
}

inline Outcome finish (WooferSystemOptimisation::Result result, const juce::String& failureReason,
                       bool userPressedCancel, WooferSystemOptimisationTarget& target, PromptService& prompts,
                       Done done = {})
{
    std::optional<Outcome> decided;
    WooferSystemOptimisationEnd::finish (result, failureReason, userPressedCancel, target, prompts, std::move (done),
                                         [&decided] (const Outcome& o) { decided = o; });
    return taken (decided);
}
} // namespace DecidedEnd
