/*
 * Runs the two cloud menu commands in the same pattern: refuse without a login or while a request
 * is under way, ask the service on a background thread, then act on the reply. One request member
 * serves both commands, so a running list request also holds back a save, and the other way round.
 * An empty reply stands for no connection in both answer methods.
 */
#include "cloud/ui/CloudMenuActions.h"

#include "cloud/ui/CloudProgressWindow.h"
#include "platform/PromptService.h"
#include "setup/SetupNames.h"
#include "ui/PageIds.h"

namespace
{
juce::String t (const char* text)
{
    return juce::translate (text);
}

const char* noConnectionText()
{
    return "Cannot connect to the Korvan Cloud, please check your Internet connection and try again!";
}
} // namespace

CloudMenuActions::CloudMenuActions (CloudPageServices s, Hooks h) : services (std::move (s)), hooks (std::move (h)) {}

// True means the command must stop. An unset isLoggedIn hook counts as not logged in; the warning
// comes first, then the login page.
bool CloudMenuActions::refuseWithoutLogin()
{
    if (hooks.isLoggedIn && hooks.isLoggedIn())
        return false;

    if (services.prompts != nullptr)
        services.prompts->inform (PromptService::Icon::warning, t ("Action Required"),
                                  t ("Please log in to the Korvan Cloud and try again!"));

    if (hooks.showPage)
        hooks.showPage (PageIds::cloudLogin);

    return true;
}

void CloudMenuActions::openFromCloud()
{
    // The isAsking test keeps a second command from replacing the request still running.
    if (refuseWithoutLogin() || isAsking())
        return;

    auto access = services.storageAccess ? services.storageAccess() : CloudStorageAccess{};
    request = std::make_unique<BackgroundRequest> (
        "Cloud setup list",
        [access] (const std::atomic<bool>& cancel)
        {
            // The captured access is const inside the lambda, so a copy takes the pointer to this
            // request's cancel flag.
            auto a = access;
            a.cancel = &cancel;
            // Without a client the empty reply makes answerList show the connection warning.
            return a.http != nullptr ? Utils::ListCloudSetups (a) : juce::String();
        },
        [this] (const juce::String& reply) { answerList (reply); });
}

void CloudMenuActions::answerList (const juce::String& reply)
{
    auto* prompts = services.prompts;

    if (reply.isEmpty())
    {
        if (prompts != nullptr)
            prompts->inform (PromptService::Icon::warning, t ("Open from Cloud Error"), t (noConnectionText()));
    }
    else if (reply == CloudSetupList::noSetupFound)
    {
        if (prompts != nullptr)
            prompts->inform (PromptService::Icon::info, t ("Cloud space is empty"),
                             t ("There is no setup in your Cloud space!"));
    }
    else if (hooks.showPage)
    {
        hooks.showPage (PageIds::cloudOpen); // it asks for the list again itself
    }
}

void CloudMenuActions::saveToCloud()
{
    if (refuseWithoutLogin() || isAsking())
        return;

    auto access = services.storageAccess ? services.storageAccess() : CloudStorageAccess{};
    // Read here and captured by value, since openSetupFile belongs to the message thread and the
    // worker needs just the name.
    const auto localName = SetupFileName::nameOf (services.openSetupFile ? services.openSetupFile() : juce::File());
    request = std::make_unique<BackgroundRequest> (
        "Cloud space check",
        [access, localName] (const std::atomic<bool>& cancel)
        {
            auto a = access;
            a.cancel = &cancel;
            return a.http != nullptr ? Utils::CheckUserSpace (a, localName) : juce::String();
        },
        [this] (const juce::String& reply) { answerSpace (reply); });
}

void CloudMenuActions::answerSpace (const juce::String& reply)
{
    if (reply.isEmpty())
    {
        if (services.prompts != nullptr)
            services.prompts->inform (PromptService::Icon::warning, t ("Save to Cloud Error"), t (noConnectionText()));
    }
    else if (reply == "NotFull")
    {
        (new CloudSaveThread (services))->launchThread();
    }
    else if (reply == "Full" && hooks.showPage)
    {
        // A full space leads to a page instead of the save; without the showPage hook nothing
        // happens.
        hooks.showPage (PageIds::cloudUserSpace);
    }
}
