/*
 * Writes what the two support endpoints receive into one folder: uploads as files, the request's
 * fields as text. The server calls the observer for each request, and the observer hands it to
 * receive(), which filters by endpoint and creates the folder when needed. Failures are only
 * logged, so the server's answer does not depend on them.
 */
#include "sim/cloud/SupportInbox.h"

namespace sim
{
namespace
{
// A blank name, "." or ".." would mean the folder itself or its parent instead of a file in it.
bool isPlainName (const juce::String& name)
{
    return name.trim().isNotEmpty() && name != "." && name != "..";
}
} // namespace

SupportInbox::SupportInbox (juce::File folderToUse) : folder (std::move (folderToUse)) {}

void SupportInbox::receive (CloudEndpoint endpoint, const CloudRequestRecord& request) const
{
    if (endpoint != CloudEndpoint::supportUpload && endpoint != CloudEndpoint::supportRequest)
        return;

    if (!folder.createDirectory())
    {
        juce::Logger::writeToLog ("The support inbox " + folder.getFullPathName() + " could not be made");
        return;
    }

    if (endpoint == CloudEndpoint::supportUpload)
    {
        // The sender names the files: only the name's last part, made legal, and inside the inbox.
        for (const auto& part : request.files)
        {
            const auto name = juce::File::createLegalFileName (
                part.fileName.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false));
            const auto file = folder.getChildFile (isPlainName (name) ? name : part.field);

            // A later part with the same name replaces the earlier one, and a failed write does
            // not stop the parts after it.
            if (!file.replaceWithData (part.bytes.data(), part.bytes.size()))
                juce::Logger::writeToLog ("The support inbox could not keep " + file.getFullPathName());
        }

        return;
    }

    juce::String text;

    // Line ends within a value are written as the two characters \r or \n, so each field stays on
    // one line.
    for (const auto& [name, value] : request.fields)
        text << name << "=" << value.replace ("\r", "\\r").replace ("\n", "\\n") << "\n";

    if (!folder.getChildFile (requestFileName).replaceWithText (text, false, false, "\n"))
        juce::Logger::writeToLog ("The support inbox could not keep the request");
}

CloudServer::RequestObserver SupportInbox::observer() const
{
    // The observer captures a copy of the inbox, so it stays usable after this object is gone.
    return [inbox = *this] (CloudEndpoint endpoint, const CloudRequestRecord& request)
    { inbox.receive (endpoint, request); };
}
} // namespace sim
