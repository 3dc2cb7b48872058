/*
 * Builds and sends a support request, with run driving the steps in order. It has the archive made
 * if the setup is attached, uploads the attachments, looks up the location and posts the form; a
 * failed archive or upload ends the run before the form is sent. The attachment word in the input
 * decides which of the first two steps happen and which file parts and fields are added. The
 * network calls block the calling thread and share the context's cancel.
 */
#include "cloud/SupportRequest.h"

#include "cloud/ServiceProbes.h"

namespace
{
/** The file's name with its extension: what follows the last "/" or "\\". Never the path, which
    would give away the user's home folder. */
juce::String fileNameOf (const juce::String& path)
{
    // Each call gives the whole string back when its separator is missing, so both path styles
    // work: "C:\pics\room.png" has no "/", passes the first call unchanged and leaves the second
    // as "room.png".
    return path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
}
} // namespace

SupportRequest::SupportRequest (Context c, Input i) : context (std::move (c)), input (std::move (i)) {}

juce::String SupportRequest::attachmentWord (bool attachSetupFile, bool imageAttached)
{
    if (attachSetupFile)
        return imageAttached ? attachSetupAndImage : attachSetup;

    return imageAttached ? attachImage : doNotAttach;
}

juce::String SupportRequest::devicesInfoLine (const juce::String& modelName, int64_t serialNumber,
                                              const juce::String& versionText)
{
    return modelName + ": " + juce::String (serialNumber) + " - " + versionText + "<br/>";
}

juce::String SupportRequest::imageExtensionOf (const juce::String& imagePath)
{
    // A dot in a folder's name is no extension: only the file's own name counts.
    const auto name = fileNameOf (imagePath);
    // The dot is kept and the last one counts: "room.v2.PNG" gives ".PNG".
    return name.containsChar ('.') ? name.fromLastOccurrenceOf (".", true, false) : juce::String();
}

juce::String SupportRequest::imageMimeTypeOf (const juce::String& extension)
{
    return extension == ".png" || extension == ".PNG" ? "image/png" : "image/jpeg";
}

bool SupportRequest::isAcceptableImage (const juce::File& picture)
{
    // The limit is inclusive: 15728640 bytes pass, 15728641 don't. A missing file or a folder
    // fails the first test.
    return picture.existsAsFile() && picture.getSize() <= maxImageBytes;
}

juce::File SupportRequest::getArchive() const
{
    return context.setupsFolder.getChildFile (archiveName);
}

bool SupportRequest::attachesSetup() const
{
    return input.attachment == attachSetup || input.attachment == attachSetupAndImage;
}

bool SupportRequest::attachesImage() const
{
    return input.attachment == attachImage || input.attachment == attachSetupAndImage;
}

juce::String SupportRequest::run (const ArchiveMaker& makeArchive, const StatusSink& status)
{
    // The steps run in a lambda called on the spot, so that each early return inside it still
    // reaches the deletion of the archive below.
    const auto result = [&]() -> juce::String
    {
        if (input.attachment != doNotAttach)
        {
            if (attachesSetup())
            {
                status (TRANS ("Compressing setup file, please wait..."));

                const auto stopped = [cancel = context.cancel] { return cancel.requested(); };

                // An unset maker counts as a failure, since calling an empty std::function would
                // throw.
                if (!makeArchive || !makeArchive (stopped))
                    return compressFailed;
            }

            status (TRANS ("Uploading attachment(s) to Korvan Cloud..."));
            const auto reply = UploadAttachment();

            // Only the exact word passes; the empty string UploadAttachment gives for no client, a
            // refused picture or no answer ends here too.
            if (reply != uploaded)
            {
                juce::Logger::writeToLog ("In CloudSupportThread.UploadAttachment(), response from server: " + reply);
                return uploadFailed;
            }
        }

        // Stored before the send so that SendRequest doesn't look it up again: the result holds at
        // least the "/", so it isn't empty.
        location = GetLocation();
        status (TRANS ("Sending your support request, please wait..."));
        return SendRequest();
    }();

    // The archive holds the log: it never stays behind, whatever happened.
    if (attachesSetup())
        getArchive().deleteFile();

    return result;
}

juce::String SupportRequest::UploadAttachment()
{
    if (context.http == nullptr)
        return {};

    const auto address = context.supportRoot + uploadScript;
    std::vector<HttpParameter> fields{
        {"user_id", context.userId}, {"login_id", context.loginId}, {"attachment", input.attachment}};
    std::vector<HttpFilePart> files;

    if (attachesSetup())
        files.push_back ({"setupfile", archiveName, "application/zip", getArchive()});

    if (attachesImage())
    {
        // Checked again here: a picture grown past the limit since it was chosen is not sent.
        const auto picture = juce::File::isAbsolutePath (input.imagePath) ? juce::File (input.imagePath) : juce::File();

        // An empty or relative path became a default File above, which doesn't exist and so is
        // refused here like a missing picture.
        if (!isAcceptableImage (picture))
        {
            juce::Logger::writeToLog ("The picture " + fileNameOf (input.imagePath) + " is missing or larger than " +
                                      juce::String (maxImageBytes) + " bytes: nothing uploaded");
            return {};
        }

        const auto extension = imageExtensionOf (input.imagePath);
        files.push_back (
            {"imagefile", fileNameOf (input.imagePath), imageMimeTypeOf (extension), picture, maxImageBytes});
        fields.push_back ({"image_extension", extension});
    }

    const auto reply = context.http->postMultipart (address, fields, files, context.timeoutMs,
                                                    HttpOptions::cancelledBy (context.cancel));

    if (!reply.opened)
    {
        HttpClient::logFailure (address);
        return {};
    }

    return reply.body;
}

juce::String SupportRequest::GetLocation()
{
    if (context.http == nullptr)
        return juce::String (Utils::notDetected) + "/" + Utils::notDetected;

    return Utils::GetLocation (*context.http, context.geolocationRoot, context.locationTimeoutMs,
                               HttpOptions::cancelledBy (context.cancel));
}

juce::String SupportRequest::SendRequest()
{
    // This word leaves run as its result, unlike the empty string of UploadAttachment, which run
    // turns into uploadFailed.
    if (context.http == nullptr)
        return noReply;

    const auto address = context.supportRoot + sendScript;

    // The order is the service's: it reads the fields as they come.
    std::vector<HttpParameter> fields{
        {"user_id", context.userId},
        {"login_id", context.loginId},
        {"setup_tyr", fileNameOf (context.setupPath)},
        {"email_address", context.emailAddress},
        {"message", input.description},
        {"attachment", input.attachment},
        {"orv_version", context.programVersion},
        {"cloud_version", context.cloudVersion},
        {"user_location", location.isEmpty() ? GetLocation() : location},
        {"roomfit_method", context.calibratedInCloud ? "cloud" : "local"},
        {"user_os", context.operatingSystem},
        {"devices_info", context.devicesInfo},
    };

    // The picture itself went up in UploadAttachment; the form carries just its name, after the
    // twelve fixed fields.
    if (attachesImage())
        fields.push_back ({"image_with_extension", fileNameOf (input.imagePath)});

    const auto reply =
        context.http->postForm (address, fields, context.timeoutMs, HttpOptions::cancelledBy (context.cancel));

    if (!reply.opened)
    {
        HttpClient::logFailure (address);
        return noReply;
    }

    return reply.body;
}
