#pragma once

#include "cloud/ui/CloudPageServices.h"
#include "platform/BackgroundRequest.h"

/** The File menu's "Open from Cloud" and "Save to Cloud" after the menu closed the extra windows
    (and saved the open setup back, for the open): the login check, then the list or the space
    check on a thread of their own, and on their answer the page or the progress window. */
class CloudMenuActions
{
public:
    struct Hooks
    {
        std::function<bool()> isLoggedIn;
        std::function<void (const juce::String& pageId)> showPage;
    };

    CloudMenuActions (CloudPageServices services, Hooks hooks);

    void openFromCloud();
    void saveToCloud();

    /** True while a request of the menu runs (tests). */
    bool isAsking() const { return request != nullptr && !request->isDone(); }

private:
    bool refuseWithoutLogin();
    void answerList (const juce::String& reply);
    void answerSpace (const juce::String& reply);

    CloudPageServices services;
    Hooks hooks;
    std::unique_ptr<BackgroundRequest> request;
};
