/*
 * Describes the requests the calibration clients send, without sending any. One shared table holds
 * a default row per request; entryFor copies a row and overwrites the script, time-out or fields
 * the client's policy decides, so the table itself never changes. allRoutes runs entryFor for the
 * three policies and gathers the distinct pairs of script and method. The enum value serves as the
 * row index throughout, which ties the table to the enum's order.
 */
#include "cloud/CloudCalibrationRequests.h"

#include <algorithm>

namespace CloudCalibrationRequests
{
namespace
{
using R = CloudCalibrationRequest;
using M = CloudRequestMethod;

constexpr int shortMs = 3000;
constexpr int fiveSecondsMs = 5000;
constexpr int tenSecondsMs = 10000;
// Five minutes, for the two requests that carry whole files: the upload and the download.
constexpr int transferMs = 300000;
constexpr int progressMs = 2000;

/** The requests with the first version's scripts and fields. */
const std::vector<CloudRequestEntry>& baseTable()
{
    // The rows must stand in the order of CloudCalibrationRequest, with none left out, because
    // entryFor finds a row by the enum's number. A new request needs its enum value and its row at
    // the same position. Rows with an empty script take it from the policy, and the run row's
    // time-out of 0 is likewise replaced in entryFor. The table is built once, on the first call.
    static const std::vector<CloudRequestEntry> table{
        {R::ping, "ping.php", M::get, {}, tenSecondsMs, true, "", false},
        {R::serverState, "qserverstatus.php", M::get, {}, tenSecondsMs, true, "NoResponse", false},
        {R::requestCount, "qnumberofrequests.php", M::get, {}, tenSecondsMs, true, "NoResponse", false},
        {R::upsert,
         "DbUpsertMachineAndCloudSession.php",
         M::postForm,
         {"user_id", "mac_address", "computer", "orv_version", "cloud_version", "location", "param1", "param2",
          "cal_type"},
         tenSecondsMs,
         true,
         "empty",
         false},
        {R::waitingNumber, "qgetwaitingnumber.php", M::get, {"session_id"}, tenSecondsMs, true, "0", false},
        {R::isItMyTurn, "qisitmyturn.php", M::get, {"waiting_number"}, tenSecondsMs, true, "", false},
        {R::placeInList, "qplaceinlist.php", M::get, {"waiting_number"}, fiveSecondsMs, true, "", false},
        {R::deleteWaitingNumber,
         "qdeletewaitingnumber.php",
         M::get,
         {"waiting_number", "session_id", "waiting_time"},
         fiveSecondsMs,
         false,
         "",
         true},
        {R::sessionStart,
         "sessionstart.php",
         M::postForm,
         {"session_id", "mac_address", "computer", "location", "param1", "param2", "user_id", "login_status",
          "login_id", "user_name", "cal_type"},
         tenSecondsMs,
         true,
         "empty",
         false},
        {R::createFolder, "createfolder.php", M::get, {"session_id"}, tenSecondsMs, true, "empty", false},
        {R::upload, "uploaduserdata.php", M::postMultipart, {"session_id"}, transferMs, true, "", false},
        {R::updateStatus,
         "DbUpdateStatus.php",
         M::get,
         {"session_id", "current_status"},
         fiveSecondsMs,
         false,
         "",
         true},
        {R::run, "", M::get, {"session_id"}, 0, true, "", false},
        {R::updateDuration, "", M::get, {"session_id"}, fiveSecondsMs, false, "", true},
        {R::progress, "", M::get, {"session_id"}, progressMs, false, "", true},
        {R::keepAlive, "keepalive_sess.php", M::get, {"session_id"}, shortMs, false, "", true},
        {R::download, "", M::get, {"session_id", "file_to_download"}, transferMs, true, "", false},
        {R::retrieve, "", M::get, {"session_id"}, fiveSecondsMs, true, "", false},
        {R::sessionDestroy, "sessiondestroy.php", M::get, {"session_id"}, shortMs, false, "", true},
    };
    return table;
}
} // namespace

CloudRequestEntry entryFor (const CloudCalibrationPolicy& policy, CloudCalibrationRequest request)
{
    auto entry = baseTable()[static_cast<size_t> (request)];
    // Catches a row out of step with the enum, but in debug builds only; a release build would go
    // on with another request's script and fields.
    jassert (entry.request == request);

    switch (request)
    {
    case R::upsert:
        // The base row already ends in "cal_type", so here the extra fields follow it, unlike in
        // the session start below.
        if (policy.sendsOsNameAndReport)
            entry.fields.addArray (juce::StringArray{"send_velda", "os_name"});
        break;
    case R::sessionStart:
        // "cal_type" is taken out and added again at the end, so that it stays the last field
        // whatever the policy inserts. With the OS name but without the versions, the list ends
        // "user_name", "send_velda", "os_name", "cal_type".
        entry.fields.removeString ("cal_type");
        if (policy.sendsOsNameAndReport)
            entry.fields.addArray (juce::StringArray{"send_velda", "os_name"});
        if (policy.sendsVersionsAtSessionStart)
            entry.fields.addArray (juce::StringArray{"orv_version", "cloud_version"});
        entry.fields.add ("cal_type");
        break;
    case R::run:
        entry.script = policy.runScript;
        entry.timeoutMs = policy.runTimeoutMs;
        break;
    case R::updateDuration:
        entry.script = policy.durationScript;
        break;
    case R::progress:
        entry.script = policy.progressScript;
        break;
    case R::download:
        entry.script = policy.downloadScript;
        break;
    case R::retrieve:
        // Stays empty for a client that never polls; allRoutes leaves such an entry out.
        entry.script = policy.retrieveScript;
        break;
    default:
        break;
    }

    return entry;
}

std::vector<CloudRequestEntry> allRoutes()
{
    std::vector<CloudRequestEntry> routes;

    for (const auto* policy :
         {&CloudCalibrationPolicy::roomFit(), &CloudCalibrationPolicy::roomFit2(), &CloudCalibrationPolicy::bassWeld()})
    {
        for (size_t i = 0; i < baseTable().size(); ++i)
        {
            auto entry = entryFor (*policy, static_cast<CloudCalibrationRequest> (i));

            if (entry.script.isEmpty())
                continue;

            // The same script under another method counts as a route of its own. The first entry
            // found is kept, with its fields and time-out: "sessionstart.php" comes up for all
            // three policies and stays in the list as roomFit makes it, so the list does not tell
            // which extra fields the later clients send.
            const auto known = std::any_of (routes.begin(), routes.end(),
                                            [&] (const CloudRequestEntry& r)
                                            { return r.script == entry.script && r.method == entry.method; });
            if (!known)
                routes.push_back (entry);
        }
    }

    return routes;
}
} // namespace CloudCalibrationRequests
