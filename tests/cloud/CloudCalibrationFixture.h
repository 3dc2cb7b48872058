/*
 * Gives cloud calibration tests a world to run in: a loopback server, a temporary folder with job
 * and recording files, and a client context wired to plain members that a test can set or read.
 * The usual path is prepareJob for a policy, then runSequence for the same one, which builds the
 * matching client and leaves the reported progress and status texts in the fixture. What was sent
 * is read back from the server's request log by script name. A policy is recognised by its
 * address, so pass the reference its own accessor returns.
 */
#pragma once

#include "cloud/CloudCalibrationSequence.h"
#include "platform/JobStop.h"
#include "sim/SimSleeper.h"
#include "sim/cloud/LoopbackHttpClient.h"
#include "support/Recordings.h"
#include "support/TempFolder.h"

#include "CloudServerFixture.h"

#include <atomic>

/** A window stand-in: counts the progress hand-overs of each reader. */
struct CountingOwner final : public CloudCalibrationOwner
{
    void updateProgress() override { ++updates; }
    void readCloudProgress() override { ++cloudReads; }
    void readLocalProgressFile() override { ++localReads; }

    // Atomic, so a hand-over made on another thread can be counted while the test reads the
    // number.
    std::atomic<int> updates{0}, cloudReads{0}, localReads{0};
};

/** The loopback service, a calibration folder with a job of one loudspeaker (or one woofer-system
    pair) and its recordings, and a client context that reaches the stand-in. */
class CloudCalibrationFixture : public CloudServerFixture
{
public:
    using CloudServerFixture::http;
    using CloudServerFixture::server;

    // The uids also name the recordings, such as 1001.wav, so the job text and the files written
    // by prepareJob must use the same ones.
    static constexpr const char* monitorUid = "1001";
    static constexpr const char* wooferUid = "5001";
    static constexpr const char* mainUid = "2001";

    CloudCalibrationFixture()
    {
        // Fixed addresses and a fixed system name keep the tests independent of the machine they
        // run on.
        platform.setMachine ({"000000000000", "02AB03CD04EF"}, PlatformInfo::OsKind::other, "Linux");
        account.loginState = "loggedin";
        account.loginId = "L-100";
        account.userId = "17";
        account.userName = "Ann Example";
    }

    // The pointers and lambdas refer to this fixture's members, so a client built from the context
    // must not outlive the fixture.
    CloudCalibrationContext context()
    {
        CloudCalibrationContext c;
        // The cast gives both branches the common type HttpClient*. The choice is made on this
        // call, so realClient must be set before the client is made.
        c.http = realClient ? static_cast<HttpClient*> (&http) : &fastHttp;
        c.calibrationRoot = server.getUrls().roomCalibrationRoot;
        c.geolocationRoot = server.getHostRoot();
        c.calibrationFolder = folder.get();
        c.platform = &platform;
        // Returns a copy taken at the time of the call, so a test can still change the account
        // after the client exists.
        c.account = [this] { return account; };
        // Only counts: the account stays as the test set it.
        c.refreshAccount = [this] (JobStop) { ++refreshes; };
        c.readMacSetting = [this] { return macSetting; };
        // Writes the member that readMacSetting reads, so a stored address is there for the next
        // client of the same fixture.
        c.storeMac = [this] (const juce::String& mac) { macSetting = mac; };
        c.sendVelda = [] { return false; };
        return c;
    }

    std::unique_ptr<CloudCalibrationClient> makeClient (const CloudCalibrationPolicy& policy)
    {
        std::unique_ptr<CloudCalibrationClient> client;

        // Compares addresses, not contents: a copy of the roomFit policy would fall through to
        // CloudBassWeld.
        if (&policy == &CloudCalibrationPolicy::roomFit())
            client = std::make_unique<CloudRoomfit> (context(), &owner);
        else if (&policy == &CloudCalibrationPolicy::roomFit2())
            client = std::make_unique<CloudRoomFit2> (context(), &owner);
        else
            client = std::make_unique<CloudBassWeld> (context(), &owner);

        client->param1 = "1";
        client->param2 = "1";
        return client;
    }

    // The branches must pair with those of makeClient, because runSequence takes the slot from
    // here and the client from there for one policy.
    static CloudClientSlot& slotOf (const CloudCalibrationPolicy& policy)
    {
        if (&policy == &CloudCalibrationPolicy::roomFit())
            return CloudRoomfit::current;
        if (&policy == &CloudCalibrationPolicy::roomFit2())
            return CloudRoomFit2::current;
        return CloudBassWeld::current;
    }

    /** The job file and recordings of the policy's calibration. */
    void prepareJob (const CloudCalibrationPolicy& policy)
    {
        const Recordings::Signal monitor{48, 16000.0, 4000.0};

        if (&policy == &CloudCalibrationPolicy::roomFit())
        {
            const auto line = juce::String (monitorUid) + ".wav\tQ606A\t0001\t0001\t123456\t" + monitorUid +
                              ".gtd\t0\tQ606A_Name\t\r\n";
            // The job has the same line twice, both naming 1001.wav. A failed ASSERT returns from
            // prepareJob alone, which is why it is void; the calling test runs on unless it checks
            // for a fatal failure.
            ASSERT_TRUE (folder["roomopt.txt"].replaceWithText (line + line));
            ASSERT_TRUE (Recordings::write (folder[juce::String (monitorUid) + ".wav"], monitor));
        }
        else if (&policy == &CloudCalibrationPolicy::roomFit2())
        {
            ASSERT_TRUE (folder["toroomfit.json"].replaceWithText (
                R"({"setupname": "a.tyr", "nmultipoint": 0, "speakers": [
                    {"uid": "1001", "type": "mon", "model": "Q606A", "levelsweep": 0.0}]})"));
            ASSERT_TRUE (Recordings::write (folder[juce::String (monitorUid) + ".wav"], monitor));
        }
        else
        {
            // The second pair has 0 for both uids and gets no recordings; the files below belong
            // to the first pair, 5001 and 2001.
            ASSERT_TRUE (folder["lowopt_config.txt"].replaceWithText (
                R"({"FileVersion": 1, "Measurement": [{"Positions": 1, "Microphone": 123456, "Cal_mode": 0,
                    "BassExtensionXOMIN": 150, "BassExtensionXOMAX": 250, "Pairs": [
                    {"WE_UID": 5001, "WE_model": "R601A", "Main_UID": 2001, "Main_model": "Q203A", "Gain": -20},
                    {"WE_UID": 0, "Main_UID": 0}]}]})"));
            const Recordings::Signal woofer{0, 20000.0, 2000.0, 45.0, 8000.0};
            ASSERT_TRUE (Recordings::write (folder[juce::String (wooferUid) + "_0F0.wav"], woofer));
            ASSERT_TRUE (Recordings::write (folder[juce::String (wooferUid) + "_0B0.wav"], woofer));
            ASSERT_TRUE (Recordings::write (folder[juce::String (mainUid) + "_0X0.wav"], Recordings::Signal{}));
        }
    }

    /** Runs a whole calibration of the policy with the sleeper at zero. */
    CloudCalibrationSequence::Outcome runSequence (const CloudCalibrationPolicy& policy)
    {
        // Both reporters append, and nothing here clears the lists, so a second run in one test
        // adds to the values of the first.
        CloudCalibrationSequence sequence (
            slotOf (policy),
            {[this] (double p) { progress.push_back (p); }, [this] (const juce::String& s) { statuses.add (s); }},
            &sleeper);
        // The client is handed over to the sequence, so a test judges the run by the outcome, the
        // request log and the fixture's members.
        return sequence.run (makeClient (policy));
    }

    /** The records of one script, in order. */
    std::vector<sim::CloudRequestRecord> requestsOf (const juce::String& script) const
    {
        std::vector<sim::CloudRequestRecord> found;

        // The leading slash demands a whole file name: without it, "run.php" would also match
        // "bassweldrun.php".
        for (const auto& request : server.getRequestLog())
            if (request.path.endsWith ("/" + script))
                found.push_back (request);

        return found;
    }

    /** The scripts requested, in order (the geolocation lookup left out). */
    juce::StringArray scripts() const
    {
        juce::StringArray names;

        for (const auto& request : server.getRequestLog())
            if (request.path.contains ("CloudRoomfit/"))
                names.add (request.path.fromLastOccurrenceOf ("/", false, false));

        return names;
    }

    /** The status words reported, in order. */
    juce::StringArray statusWords() const
    {
        juce::StringArray words;

        for (const auto& request : requestsOf ("DbUpdateStatus.php"))
            words.add (request.field ("current_status"));

        return words;
    }

    // Keeps the order of the fields and repeated names, so a test can compare the exact layout of
    // a request.
    static juce::StringArray fieldNames (const sim::CloudRequestRecord& request)
    {
        juce::StringArray names;

        for (const auto& field : request.fields)
            names.add (field.first);

        return names;
    }

    static std::string zipOf (const std::vector<std::pair<juce::String, std::string>>& entries)
    {
        juce::ZipFile::Builder builder;

        // The builder takes over each stream, and the stream copies its bytes (true). Level 0
        // stores them uncompressed. The fixed time keeps the clock out of the archive; months
        // count from 0, so it is 1 February 2020.
        for (const auto& [name, bytes] : entries)
            builder.addEntry (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), 0, name,
                              juce::Time (2020, 1, 1, 0, 0));

        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        // The length is passed because archive bytes contain zeros, at which a plain C string
        // would end.
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }

    sim::LoopbackHttpClient fastHttp; // the loopback stand-in's own client
    bool realClient = false;          // the program's own client instead
    TempFolder folder;
    // Built from the folder, so it must stay declared after it: members are initialised in order
    // of declaration.
    FolderPlatformInfo platform{folder.get()};
    CloudAccountState account;
    int refreshes = 0;
    juce::String macSetting;
    CountingOwner owner;
    sim::SimSleeper sleeper;
    std::vector<double> progress;
    juce::StringArray statuses;
};
