/*
 * Turns the cloud's setup list, space check, upload, download and deletion into blocking HTTP
 * requests, each built from one CloudStorageAccess. The list reply is filtered by CloudSetupList,
 * which also strips the extension from a listed name; the resulting cloud name goes to the service
 * and, for a download, names the archive in the setups folder. Nothing is kept between calls, so
 * the access must already hold a client in `http` when a request is made.
 */
#include "cloud/CloudSetupStorage.h"

#include "setup/SetupArchiveReader.h"
#include "setup/SetupNames.h"

namespace
{
// Only `opened` decides here, not the status: the body that came with an error status is passed on
// unchanged. An empty result can therefore mean a failed exchange or an empty reply; only the
// failure is logged.
juce::String bodyOrNothing (const HttpReply& reply, const juce::String& address)
{
    if (!reply.opened)
    {
        HttpClient::logFailure (address);
        return {};
    }

    return reply.body;
}

std::vector<HttpParameter> identity (const CloudStorageAccess& access)
{
    return {{"user_id", access.userId}, {"login_id", access.loginId}};
}

std::vector<HttpParameter> identityAnd (const CloudStorageAccess& access, const juce::String& setupName)
{
    auto parameters = identity (access);
    parameters.push_back ({"setup_name", setupName});
    return parameters;
}

} // namespace

HttpOptions CloudStorageAccess::optionsFor (bool transfer) const
{
    auto options = HttpOptions::cancelledBy (cancel);

    if (transfer)
        options.speedFloor = transferFloor;

    return options;
}

juce::StringArray CloudSetupList::parse (const juce::String& reply)
{
    juce::StringArray entries;

    for (const auto& piece : juce::StringArray::fromTokens (reply, "*", ""))
    {
        // The limit counts kept entries, so blank or rejected pieces use up no place:
        // "a.tyr**b.tyr*" splits into four pieces and gives two entries when both names are valid.
        if (entries.size() == shownEntries)
            break;

        if (piece.trim().isNotEmpty() && piece.contains (setupExtension) &&
            isUsableCloudName (cloudNameOf (piece, true)))
            entries.add (piece);
    }

    return entries;
}

juce::String CloudSetupList::cloudNameOf (const juce::String& listedName, bool ignoreCase)
{
    if (!ignoreCase)
        return listedName.replace (setupExtension, "");

    auto name = listedName;

    // The search starts over after each removal, because the two sides may join into a new ".tyr":
    // "a.ty.tyrr" becomes "a.tyr" and then "a". Each pass shortens the name, so the loop ends.
    for (int at = name.indexOfIgnoreCase (setupExtension); at >= 0; at = name.indexOfIgnoreCase (setupExtension))
        name = name.replaceSection (at, juce::String (setupExtension).length(), "");

    return name;
}

bool CloudSetupList::isUsableCloudName (const juce::String& cloudName)
{
    // The name is later joined to the setups folder, where getChildFile would follow a separator
    // or ".." to a place outside it.
    if (cloudName.isEmpty() || cloudName.containsAnyOf ("/\\:") || cloudName.contains (".."))
        return false;

    for (auto c : cloudName)
        if (c < 0x20 || c == 0x7f)
            return false;

    return Utils::IsValidSetupName (cloudName);
}

namespace Utils
{
juce::String ListCloudSetups (const CloudStorageAccess& access)
{
    const auto address = access.backupRoot + setupListScript;
    return bodyOrNothing (access.http->postForm (address, identity (access), access.listTimeoutMs,
                                                 HttpOptions::cancelledBy (access.cancel)),
                          address);
}

juce::String CheckUserSpace (const CloudStorageAccess& access, const juce::String& localSetupName)
{
    const auto address = access.backupRoot + userSpaceScript;
    return bodyOrNothing (access.http->get (address, identityAnd (access, localSetupName), access.spaceTimeoutMs,
                                            HttpOptions::cancelledBy (access.cancel)),
                          address);
}

juce::String SetupUpload (const CloudStorageAccess& access, const juce::String& localSetupName, HttpEnd* end)
{
    const auto address = access.backupRoot + setupUploadScript;
    const auto archive = access.setupsFolder.getChildFile (uploadArchiveName);

    // This return comes before `end` is written, so a caller that reads `end` must give it a value
    // beforehand.
    if (!archive.existsAsFile())
        return {};

    const auto reply = access.http->postMultipart (address, identityAnd (access, localSetupName),
                                                   {{"file", uploadArchiveName, "application/zip", archive}},
                                                   access.transferTimeoutMs, access.optionsFor (true));

    if (end != nullptr)
        *end = reply.end;

    return bodyOrNothing (reply, address);
}

juce::File downloadArchiveOf (const CloudStorageAccess& access, const juce::String& cloudName)
{
    return access.setupsFolder.getChildFile (cloudName + ".zip");
}

bool SetupDownload (const CloudStorageAccess& access, const juce::String& cloudName, HttpEnd* end)
{
    // The name is checked before it forms a path, since the file at that path is deleted below.
    // `end` is left untouched here.
    if (!CloudSetupList::isUsableCloudName (cloudName))
        return false;

    const auto address = access.backupRoot + setupDownloadScript;
    const auto archive = downloadArchiveOf (access, cloudName);
    // An archive left by an earlier download must go first, or it could be taken for the result of
    // this one if the request fails.
    archive.deleteFile();

    const auto reply =
        access.http->download (address, identityAnd (access, cloudName), archive, SetupArchiveReader::maxArchiveBytes,
                               access.transferTimeoutMs, access.optionsFor (true));

    if (end != nullptr)
        *end = reply.end;

    HttpClient::logDownloadFailure (address, reply);
    return reply.complete && archive.existsAsFile();
}

juce::String DeleteSetup (const CloudStorageAccess& access, const juce::String& listedName)
{
    const auto address = access.backupRoot + deleteSetupScript;
    const auto name = CloudSetupList::cloudNameOf (listedName, false);
    return bodyOrNothing (access.http->get (address, identityAnd (access, name), access.deleteTimeoutMs,
                                            HttpOptions::cancelledBy (access.cancel)),
                          address);
}
} // namespace Utils
