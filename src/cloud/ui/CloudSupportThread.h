#pragma once

#include "cloud/ui/CloudProgressWindow.h"

/** The support request's progress window ("Get Support"): zips and uploads the attachments, looks
    up the location and sends the request, then shows the outcome. After a failure the support page
    stays open with its text, so that the user can try again; after "MessageSent" the main control
    view is shown. */
class CloudSupportThread final : public CloudProgressWindow
{
public:
    CloudSupportThread (const juce::String& attachment, const juce::String& description, const juce::String& imagePath,
                        CloudPageServices services);
    ~CloudSupportThread() override;

private:
    juce::String work (const CloudStorageAccess& access) override;
    void finish (const juce::String& result) override;

    const SupportRequest::Input input;
    const SupportRequest::Context context;
};
