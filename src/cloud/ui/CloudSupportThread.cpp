/*
 * Runs one support request in a progress window and reports how it ended. The constructor takes
 * the input and a context from the page's services, work() runs a SupportRequest on them and
 * returns an outcome word, and finish() turns that word into a message box. Input and context are
 * const, so work() changes only a copy of its own.
 */
#include "cloud/ui/CloudSupportThread.h"

#include "platform/PromptService.h"

namespace
{
SupportRequest::Context contextOf (const CloudPageServices& services)
{
    return services.supportContext ? services.supportContext() : SupportRequest::Context();
}
} // namespace

// The base class has to take s first: the context is read from its services member, as s has been
// moved from by then.
CloudSupportThread::CloudSupportThread (const juce::String& attachment, const juce::String& description,
                                        const juce::String& imagePath, CloudPageServices s)
    : CloudProgressWindow ("Get Support", std::move (s), false), input{attachment, description, imagePath},
      context (contextOf (services))
{
}

// Joining must happen in this destructor, since input and context are destroyed before the base
// class's destructor runs.
CloudSupportThread::~CloudSupportThread()
{
    stopAndJoin(); // the work uses the request's input and context
}

juce::String CloudSupportThread::work (const CloudStorageAccess& storage)
{
    auto c = context;
    c.cancel = storage.cancel;

    // The services' own folder wins; the storage's folder is used only when the context names
    // none.
    if (c.setupsFolder == juce::File())
        c.setupsFolder = storage.setupsFolder;

    SupportRequest request (std::move (c), input);
    return request.run (services.makeArchive, [this] (const juce::String& text) { status (text); });
}

void CloudSupportThread::finish (const juce::String& outcome)
{
    if (services.prompts == nullptr)
        return;

    using Icon = PromptService::Icon;
    auto& prompts = *services.prompts;

    if (outcome == SupportRequest::compressFailed)
        prompts.inform (Icon::warning, TRANS ("Request Failed"),
                        TRANS ("An error occurred while compressing attachment(s)!"));
    else if (outcome == SupportRequest::uploadFailed)
        prompts.inform (Icon::warning, TRANS ("Request Failed"),
                        TRANS ("An exception occurred while uploading attachment(s) to the Cloud!"));
    else if (outcome == SupportRequest::messageSent)
    {
        prompts.inform (Icon::info, TRANS ("Support Request Sent"),
                        TRANS ("Korvan support team will contact you through this email address:") + "\r\n" +
                            context.emailAddress);

        if (services.showMainView)
            services.showMainView();
    }
    else
        prompts.inform (Icon::warning, TRANS ("Request Failed"),
                        TRANS ("An exception occurred in server while sending your request to Korvan Support Team!"));
}
