#pragma once

#include "cloud/HttpClient.h"
#include "platform/JobStop.h"

#include <atomic>
#include <functional>

/** A problem report to the maker's support team: the description, optionally the open setup
    zipped with its data folder and the log, and one picture of the listening room. The request
    runs on a worker (it blocks on the network for up to a minute) and leaves one result word.

    Every value it needs is copied in when it is made (the identity, the service roots, the setup
    path and the system's description), so that the worker never reaches back into the controller. */
class SupportRequest
{
public:
    static constexpr int maxDescriptionLength = 1000;
    static constexpr juce::int64 maxImageBytes = 15728640; // 15 MiB
    static constexpr int requestTimeoutMs = 30000;
    static constexpr const char* uploadScript = "attachmentUpload.php";
    static constexpr const char* sendScript = "SendRequest.php";
    static constexpr const char* archiveName = "setup.zip";

    // The attachment words
    static constexpr const char* doNotAttach = "DoNotAttach";
    static constexpr const char* attachSetup = "AttachSetup";
    static constexpr const char* attachImage = "AttachImage";
    static constexpr const char* attachSetupAndImage = "AttachSetupAndImage";

    // The result words of the worker besides the service's own reply
    static constexpr const char* compressFailed = "CompressFailed";
    static constexpr const char* uploadFailed = "UploadFailed";
    static constexpr const char* uploaded = "FileUploaded";
    static constexpr const char* messageSent = "MessageSent";
    static constexpr const char* noReply = "empty";

    /** What the request carries besides the user's input, read when "Send" is pressed. */
    struct Context
    {
        HttpClient* http = nullptr;
        JobStop cancel = {}; // set: a request under way ends as unanswered
        juce::String supportRoot, geolocationRoot;
        juce::String userId, loginId, emailAddress;
        juce::String programVersion{"4.2.2"}, cloudVersion{"1.2"};
        juce::String setupPath;  // the open setup's file; "" without one
        juce::File setupsFolder; // where "setup.zip" is made
        bool calibratedInCloud = false;
        juce::String operatingSystem;
        juce::String devicesInfo; // devicesInfoLine of every in-group device, joined
        int timeoutMs = requestTimeoutMs;
        int locationTimeoutMs = 3000;
    };

    /** The user's input. */
    struct Input
    {
        juce::String attachment{doNotAttach};
        juce::String description;
        juce::String imagePath;
    };

    using StatusSink = std::function<void (const juce::String&)>;
    /** Writes "setup.zip" into the setups folder; gives it up once the stop is set. */
    using ArchiveMaker = std::function<bool (const std::function<bool()>& stopped)>;

    SupportRequest (Context context, Input input);

    /** The word for the attach-setup toggle and whether a picture is attached. */
    static juce::String attachmentWord (bool attachSetupFile, bool imageAttached);

    /** "<model name>: <serial> - <software version><br/>", one device of "devices_info". */
    static juce::String devicesInfoLine (const juce::String& modelName, int64_t serialNumber,
                                         const juce::String& versionText);

    /** The picture's extension with its dot (".png"), "" when the name has none. */
    static juce::String imageExtensionOf (const juce::String& imagePath);

    /** "image/png" for ".png" and ".PNG", "image/jpeg" for anything else. */
    static juce::String imageMimeTypeOf (const juce::String& extension);

    /** True for a picture the chooser may attach: a file of at most maxImageBytes. */
    static bool isAcceptableImage (const juce::File& picture);

    /** The whole run: zip and upload the attachments when asked, look up the location and send.
        The result word: compressFailed, uploadFailed, or the send's reply. "setup.zip" is gone
        afterwards whatever happened (it holds the log). */
    juce::String run (const ArchiveMaker& makeArchive, const StatusSink& status);

    /** The multipart upload of the attachments: the reply, "" without one. */
    juce::String UploadAttachment();

    /** The user's country and city ("NotDetected/NotDetected" when unknown). */
    juce::String GetLocation();

    /** The request itself: the reply, "empty" without one. */
    juce::String SendRequest();

    juce::File getArchive() const;

private:
    bool attachesSetup() const;
    bool attachesImage() const;

    const Context context;
    const Input input;
    juce::String location;
};
