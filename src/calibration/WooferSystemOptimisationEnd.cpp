#include "calibration/WooferSystemOptimisationEnd.h"

#include "setup/SetupNames.h"

namespace
{
using Outcome = WooferSystemOptimisationEnd::Outcome;
using Kind = Outcome::Kind;

constexpr const char* setupPattern = "*.tyr";
constexpr const char* setupExtension = ".tyr";

// clang-format off
juce::String invalidNameText() { return TRANS ("Setup name contains invalid charaters, please type in a name without special characters."); }
// clang-format on

Outcome apply (WooferSystemOptimisationTarget& target)
{
    target.readBassWeldResults();
    target.copyRoomFitFiles();
    return {Kind::applied, {}};
}

/** The setup's name: the file name without its extension. */
juce::String setupNameOf (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

Outcome saveThenApply (WooferSystemOptimisationTarget& target, PromptService& prompts)
{
    auto file = prompts.chooseFile (TRANS ("ORV4 - Save As..."), target.getSetupFilesFolder(), setupPattern, true);

    if (file == juce::File())
        return {Kind::notApplied, {}};

    if (!Utils::IsValidSetupName (setupNameOf (file)))
    {
        prompts.inform (PromptService::Icon::warning, TRANS ("Error"),
                        invalidNameText() + "\n" + Utils::getInvalidSetupNameCharactersText());
        return {Kind::notApplied, {}};
    }

    if (!file.hasFileExtension (setupExtension))
        file = file.withFileExtension (setupExtension);

    if (!target.writeSetup (file.getFullPathName()))
    {
        const auto message = TRANS ("The setup could not be saved:") + " " + file.getFullPathName();
        prompts.inform (PromptService::Icon::warning, TRANS ("Error"), message);
        return {Kind::notApplied, message};
    }

    return apply (target);
}
} // namespace

Outcome WooferSystemOptimisationEnd::finish (const WooferSystemOptimisation& job, bool userPressedCancel,
                                             PromptService& prompts)
{
    return finish (job.getResult(), job.getFailureReason(), userPressedCancel, job.getTarget(), prompts);
}

Outcome WooferSystemOptimisationEnd::finish (WooferSystemOptimisation::Result result, const juce::String& failureReason,
                                             bool userPressedCancel, WooferSystemOptimisationTarget& target,
                                             PromptService& prompts)
{
    using Result = WooferSystemOptimisation::Result;

    if (userPressedCancel || result == Result::cancelled)
    {
        prompts.inform (PromptService::Icon::warning, TRANS ("Progress Window"), TRANS ("You pressed cancel!"));
        return {Kind::cancelled, {}};
    }

    if (result != Result::succeeded)
    {
        prompts.inform (PromptService::Icon::warning, TRANS ("Cloud calibration failed"), failureReason);
        return {Kind::failed, failureReason};
    }

    if (target.getSetupPath().isEmpty())
        return saveThenApply (target, prompts);

    if (!prompts.ask (TRANS ("Calibration Completed"), TRANS ("Save acoustic settings to the Group preset?"),
                      TRANS ("Save"), TRANS ("Cancel")))
        return {Kind::notApplied, {}};

    return apply (target);
}
