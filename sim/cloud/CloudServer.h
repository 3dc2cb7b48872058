#pragma once

#include "cloud/CloudServiceUrls.h"
#include "sim/cloud/CloudCalibrationService.h"
#include "sim/cloud/CloudScenario.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sim
{
/** The requests of the cloud service the program sends. */
enum class CloudEndpoint
{
    accountQuery,   // GET  Login/checking/getuserlogininfo.php  login_id
    nonLoggedUser,  // GET  CloudRoomfit/DbInsertUser_nonlogged.php  user_name
    setupList,      // POST BackupService/setupOpen.php  user_id, login_id
    serverCheck,    // GET  the host root
    microphoneFile, // GET  CloudRoomfit/checkmicfile.php  mic_serial
    newestVersion,  // GET  CloudRoomfit/getnewestorv4version.php
    login,          // GET  Login/korvancommunity/userlogin.php  emailAddress, password
    ping,           // GET  CloudRoomfit/ping.php
    location,       // GET  json/  (the geolocation service, on the same host)
    micDownload,    // GET  CloudRoomfit/micDownload.php  mic_sn
    spaceCheck,     // GET  BackupService/checkuserspace.php  user_id, login_id, setup_name
    setupUpload,    // POST BackupService/setupUpload.php  multipart: user_id, login_id, setup_name, file "file"
    setupDownload,  // GET  BackupService/setupDownload.php  user_id, login_id, setup_name
    setupDelete,    // GET  BackupService/deletesetup.php  user_id, login_id, setup_name
    supportUpload,  // POST SupportService/attachmentUpload.php  multipart: user_id, login_id, attachment, files
    supportRequest, // POST SupportService/SendRequest.php  the support request's fields
};

/** Faults the stand-in can put in place of an endpoint's answer. */
enum class CloudFault
{
    emptyReply,           // status 200, no bytes
    hugeReply,            // status 200, 10 MB
    binaryReply,          // status 200, the bytes 0x80 to 0xFF, 0 to 0x7F, over and over
    crOnlyReply,          // status 200, one CR
    noAnswer,             // the connection stays open without an answer until the client gives up or the server stops
    stallMidReply,        // status 200 and the first bytes of a longer reply, then nothing more, as noAnswer
    trickleReply,         // status 200 and a long reply sent a few bytes at a time, until the client gives up
    slowReply,            // status 200 and a short reply sent a few bytes at a time, never still for long
    unannouncedHugeReply, // status 200, 2 MB sent in chunks without announcing the length
    redirectToRoot,       // status 302 to the host root
    lateReply,            // the normal answer, after lateReplyMs
    notFound,             // status 404 with a body
    status500,            // status 500 with a body
    garbledBody,          // status 200, bytes that are no text, no JSON and no zip
    closeAfterHeaders,    // status 200 announcing a body, then the connection closes without it
    trailingNewline,      // the normal answer followed by a line feed
    badZip,               // status 200, bytes that begin like a zip archive and are none
    zipWithParentEntries, // status 200, a zip whose entries lead out of the folder ("../")
};

/** A file part of a multipart request as the stand-in received it. */
struct CloudFilePart
{
    juce::String field, fileName, contentType;
    std::string bytes;
};

/** One request as the stand-in received it; fields are the query's, then the form body's, in order. */
struct CloudRequestRecord
{
    juce::String method;
    juce::String path;
    std::vector<std::pair<juce::String, juce::String>> fields;
    std::vector<CloudFilePart> files; // multipart file parts, in order

    /** The value of the first field of that name, "" when none. */
    juce::String field (const juce::String& name) const;
};

/** A loopback stand-in for the maker's cloud service: an HTTP server on 127.0.0.1 at a port the
    system picks, in its own thread, answering as the service would (replies are the bare words, no
    line end). Every request is logged; faults and scripted replies replace an endpoint's answer for
    the next requests. Thread-safe: tests configure it while the program's threads send requests. */
class CloudServer
{
public:
    static constexpr const char* unknownUserReply = "UserDoesNotExist";
    static constexpr const char* noSetupReply = "NoSetupFound";
    static constexpr const char* micFileReply = "MicFileExists";
    static constexpr const char* noMicFileReply = "MicFileNotFound";
    static constexpr const char* notFoundBody = "<html><body><h1>404 Not Found</h1></body></html>";
    static constexpr int firstNewUserId = 1000;         // ids given to users without account not in the scenario
    static constexpr size_t hugeReplyBytes = 10000000;  // the 10 MB of a huge reply
    static constexpr size_t stalledReplyBytes = 1000;   // what a reply that stalls half-way declares
    static constexpr size_t stalledReplySentBytes = 10; // ... and sends of it
    static constexpr size_t trickleBytes = 64;          // what a trickling reply sends at a time
    static constexpr int trickleEveryMs = 1;            // ... this often
    static constexpr size_t slowReplyBytes = 2048;      // a slow reply's length
    static constexpr int slowReplyEveryMs = 100;        // ... a trickle's bytes this often (about 3.2 s)
    static constexpr size_t unannouncedReplyBytes = 2000000;
    static constexpr int lateReplyMs = 500;
    static constexpr int everyTime = -1;   // a fault or reply for every following request
    static constexpr int slotsPerUser = 3; // setups kept per user; the space is "Full" then
    static constexpr const char* pingReply = "success";
    static constexpr const char* uploadedReply = "FileUploaded";
    static constexpr const char* uploadFailedReply = "UploadFailed";
    static constexpr const char* deletedReply = "SetupDeleted";
    static constexpr const char* notDeletedReply = "SetupNotFound";
    static constexpr const char* messageSentReply = "MessageSent";
    static constexpr const char* messageNotSentReply = "MessageNotSent";

    explicit CloudServer (CloudScenario scenario = {});
    ~CloudServer();

    CloudServer (const CloudServer&) = delete;
    CloudServer& operator= (const CloudServer&) = delete;

    /** Listens on 127.0.0.1 at a free port; false when it could not. Starting twice does nothing. */
    bool start();

    /** Stops listening and ends every request in progress; the port is then refused. */
    void stop();

    bool isRunning() const;
    int getPort() const;

    /** "http://127.0.0.1:<port>/": the host root the program's service roots are made from. */
    juce::String getHostRoot() const;
    CloudServiceUrls getUrls() const { return CloudServiceUrls::fromHostRoots (getHostRoot(), getHostRoot()); }

    void setScenario (CloudScenario scenario);

    /** The endpoint answers with the fault for its next `times` requests (everyTime: all of them). */
    void injectFault (CloudEndpoint endpoint, CloudFault fault, int times = 1);

    /** The endpoint answers with this status and exact body for its next `times` requests. */
    void scriptReply (CloudEndpoint endpoint, int status, const std::string& body, int times = 1);

    /** The calibration service behind the calibration clients' scripts. */
    CloudCalibrationService& calibration();

    /** Back to the scenario's answers. */
    void clearFaults();

    /** Ends the waits of the requests held without an answer so far (noAnswer), whose clients may
        have gone: their threads are free again. */
    void releaseHeld();

    /** The setups kept for a user id: listed name ("<name>.tyr") and the archive's bytes, in order. */
    std::vector<std::pair<juce::String, std::string>> getStoredSetups (const juce::String& userId) const;

    /** Keeps an archive under a listed name for the user, as an upload would. */
    void storeSetup (const juce::String& userId, const juce::String& listedName, const std::string& bytes);

    /** The correction file the stand-in serves for a listed microphone serial. */
    static std::string correctionFileFor (const juce::String& serial);

    using RequestObserver = std::function<void (CloudEndpoint, const CloudRequestRecord&)>;

    /** Called on the server's thread with every request an endpoint receives, before it is
        answered. Set it before start(). */
    void setRequestObserver (RequestObserver observer);

    std::vector<CloudRequestRecord> getRequestLog() const;
    void clearRequestLog();

    /** The request path of an endpoint, "/" + the path below the host root. */
    static juce::String pathOf (CloudEndpoint endpoint);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace sim
