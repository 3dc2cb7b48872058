#include "cloud/CloudUtils.h"
#include "cloud/LoginRequest.h"
#include "cloud/MicrophoneFileUtils.h"
#include "cloud/MicrophoneFiles.h"
#include "cloud/ServiceProbes.h"
#include "setup/MicrophoneCorrectionFile.h"
#include "support/TemporaryFolder.h"

#include "CloudServerFixture.h"

using sim::CloudEndpoint;
using sim::CloudFault;

namespace
{
constexpr int shortMs = 1500;

/** A password with characters that mean something in a query, and one beyond ASCII. */
juce::String password()
{
    // Sent unescaped, "&" would end the value, "#" would cut off the query and "%" would start an
    // escape; the last two bytes are one UTF-8 character.
    return juce::CharPointer_UTF8 ("p&w#%\xc3\xbc");
}
} // namespace

class CloudRequestsTest : public CloudServerFixture
{
protected:
    CloudRequestsTest()
    {
        // GoogleTest runs the constructor before SetUp() starts the server, so both accounts are
        // in place before the first request.
        auto scenario = defaultScenario();
        scenario.addLogin ("ann@example.org", password(), "L-100", "Ann");
        // The empty login id is deliberate: Bob's password is right, yet his login has to end with
        // "token missing".
        scenario.addLogin ("bob@example.org", password(), "", "Bob");
        server.setScenario (scenario);
    }

    juce::String login (const juce::String& email, const juce::String& password)
    {
        return Utils::Login (http, server.getUrls().communityRoot, email, password, settings, shortMs);
    }

    // A new fixture object is made for each test, so no login id is carried from one test to the
    // next; within a test the logins share it.
    juce::PropertySet settings;
    TemporaryFolder folder;
};

TEST (CloudServiceUrlsTest, RootsAndTheHostRule)
{
    // The first root comes without its final slash and the results have one.
    const auto urls = CloudServiceUrls::fromHostRoots ("https://example.org", "https://test.example.org/");
    EXPECT_EQ (urls.serviceRoot, "https://example.org/KorvanCloud/CloudServices/1.2/");
    EXPECT_EQ (urls.communityRoot, urls.loginRoot + "korvancommunity/");
    EXPECT_EQ (urls.loginRoot, urls.serviceRoot + "Login/");
    EXPECT_FALSE (urls.serviceRoot.contains ("test.example.org"));

    // A refused root gives an empty service root. The last one only begins like the loopback
    // address: its host is a name under example.org, so comparing the start of the text would
    // wrongly let it through.
    for (const auto* root : {"http://example.org/", "ftp://example.org/", "", "http://127.0.0.1.example.org/"})
        EXPECT_TRUE (CloudServiceUrls::fromHostRoots (root).serviceRoot.isEmpty()) << root;

    // Plain http passes for loopback hosts, with or without a port and with IPv6 in brackets; the
    // scheme may be in capitals.
    for (const auto* root : {"http://127.0.0.1:8080/", "http://localhost/", "http://[::1]:80/", "HTTPS://x.org/"})
        EXPECT_TRUE (CloudServiceUrls::isSecureOrLoopback (root)) << root;
}

TEST (CompareVersionsTest, WalksThePartsAsNumbers)
{
    struct Case
    {
        const char *a, *b;
        int expected;
    };

    // Parts compare as numbers: 10 is above 9 in "4.2.10", where text order would say the
    // opposite. Missing or empty parts count as 0, so "4.2" equals "4.2.0" and "4." equals "4". A
    // line end spoils its part: "4.3\n" ranks below "4.2.2" although "4.3" ranks above it. A part
    // too long for a 64-bit integer still ranks above 1.
    const Case cases[] = {{"4.2.10", "4.2.9", 1}, {"4.2", "4.2.0", 0}, {"3.9.9", "4.0", -1},
                          {"4.3\n", "4.2.2", -1}, {"4.3", "4.2.2", 1}, {"4.2.2", "4.2.2", 0},
                          {"", "0", 0},           {"4.", "4", 0},      {"99999999999999999999999", "1", 1}};

    for (const auto& c : cases)
        EXPECT_EQ (Utils::CompareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST_F (CloudRequestsTest, LoginResultsByReply)
{
    struct Case
    {
        const char* what;
        std::function<void (sim::CloudServer&)> arrange;
        const char* email;
        const char* result;
    };

    // The returned function runs after this call has ended, so it captures by value. For the body
    // that copies the pointer only: the text, such as that of manyKeys, has to outlive the cases.
    const auto script = [] (int status, const char* body)
    { return [=] (sim::CloudServer& s) { s.scriptReply (CloudEndpoint::login, status, body); }; };
    const auto fault = [] (CloudFault f)
    { return [=] (sim::CloudServer& s) { s.injectFault (CloudEndpoint::login, f); }; };

    // 80,000 keys in small objects, no session id among them: within the reply cap, but no reply
    // the service would give; what it says of the credentials is not known.
    // Built in a stream: appending to a string 8,000 times copies it each time, which takes
    // minutes under ThreadSanitizer.
    juce::MemoryOutputStream keys;
    keys << "{\"users\": [";
    // Each pass writes one object of ten keys, for i = 0 "a0" and then "b" to "j", so 8,000 passes
    // make the 80,000. The comma before each object but the first keeps the JSON valid, so the
    // refusal cannot come from a syntax error.
    for (int i = 0; i < 8000; ++i)
        keys << (i > 0 ? "," : "") << "{\"a" << i
             << "\":0,\"b\":0,\"c\":0,\"d\":0,\"e\":0,\"f\":0,\"g\":0,\"h\":0,\"i\":0,\"j\":0}";
    keys << "]}";
    const auto manyKeys = keys.toString();

    // Only a readable object with an empty session id, or an address without an account, counts as
    // wrong credentials. The same empty id inside an array is an unreadable reply, so a broken
    // service is not reported to the user as a mistyped password.
    const Case cases[] = {
        {"wrong password", [] (sim::CloudServer&) {}, "nobody@example.org", "WrongCredential"},
        {"empty session", script (200, R"({"sessionId":""})"), "ann@example.org", "WrongCredential"},
        {"no screen name", script (200, R"({"sessionId":"S","user":{"loginId":"L","emailAddress":"e"}})"),
         "ann@example.org", "An error occurred: token missing"},
        {"account without login id", [] (sim::CloudServer&) {}, "bob@example.org", "An error occurred: token missing"},
        {"no JSON", script (200, "<html>hello</html>"), "ann@example.org", "The service's reply could not be read"},
        {"garbled", fault (CloudFault::garbledBody), "ann@example.org", "The service's reply could not be read"},
        {"an array", script (200, R"([{"sessionId":""}])"), "ann@example.org", "The service's reply could not be read"},
        {"a document of too many keys", script (200, manyKeys.toRawUTF8()), "ann@example.org",
         "The service's reply could not be read"},
        {"404", fault (CloudFault::notFound), "ann@example.org",
         "An error occurred: service cannot be found in the cloud"},
        {"401", script (401, "no"), "ann@example.org", "An error occurred: unauthorized request"},
        {"500", fault (CloudFault::status500), "ann@example.org", "Database connection error occurred in cloud."},
        {"redirect not followed", script (302, ""), "ann@example.org", "An error occurred! status code: 302"},
        {"close after headers", fault (CloudFault::closeAfterHeaders), "ann@example.org", "No answer from the service"},
        {"10 MB", fault (CloudFault::hugeReply), "ann@example.org", "The service's reply could not be read"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Needed before each case: "account without login id" arranges nothing and follows a
        // scripted reply, but must get the scenario's own answer.
        server.clearFaults();
        c.arrange (server);
        // The log grows over all cases, so the one line expected of a failed login is measured as
        // a difference.
        const auto before = logs.getLines().size();
        EXPECT_EQ (login (c.email, password()), c.result);
        // The settings are shared by the cases, so a login id stored by one failed login would
        // show here at once.
        EXPECT_TRUE (settings.getValue ("LoginID").isEmpty());
        const auto lines = logs.getLines();
        EXPECT_EQ (lines.size() - before, juce::String (c.result).isEmpty() ? 0 : 1);

        if (juce::String (c.result).isNotEmpty())
        {
            EXPECT_EQ (lines[lines.size() - 1], juce::String ("In Utils.Login(), ") + c.result);
        }
    }

    // Looks at the lines of all cases together: neither the password's start nor a query
    // parameter's name may have reached the log.
    for (const auto& line : logs.getLines())
        EXPECT_FALSE (line.contains ("p&w") || line.contains ("password=") || line.contains ("login_id=")) << line;
}

TEST_F (CloudRequestsTest, ASuccessfulLoginStoresTheLoginIdAndSendsEachValueWhole)
{
    EXPECT_EQ (login ("ann@example.org", password()), "LoginOK");
    EXPECT_EQ (settings.getValue ("LoginID"), "L-100");
    EXPECT_EQ (logs.count ("Utils.Login"), 0);

    const auto request = server.getRequestLog().back();
    EXPECT_EQ (request.method, "GET");
    EXPECT_EQ (request.field ("emailAddress"), "ann@example.org");
    EXPECT_EQ (request.field ("password"), password());
    // Two fields and no more show that the password stayed in one piece: with a bare "&" it would
    // arrive as "p" and a further field.
    EXPECT_EQ (request.fields.size(), 2u);

    server.stop();
    EXPECT_EQ (login ("ann@example.org", "x"), "No answer from the service");
}

TEST (LoginFieldsTest, MessagesForEmptyFields)
{
    EXPECT_EQ (Utils::checkLoginFields ("", ""), "Email Address and Password cannot be empty!");
    EXPECT_EQ (Utils::checkLoginFields ("", "p"), "Email Address cannot be empty!");
    EXPECT_EQ (Utils::checkLoginFields ("e", ""), "Password cannot be empty!");
    // An empty text means that both fields are filled.
    EXPECT_EQ (Utils::checkLoginFields ("e", "p"), "");
}

TEST_F (CloudRequestsTest, PingWantsTheExactWordAndLocationItsStatus)
{
    const auto root = server.getUrls().roomCalibrationRoot;
    EXPECT_TRUE (Utils::Ping (http, root, shortMs));

    // The reply is compared whole, so a line end after the word or a space before it makes the
    // ping fail even with status 200.
    server.injectFault (CloudEndpoint::ping, CloudFault::trailingNewline);
    EXPECT_FALSE (Utils::Ping (http, root, shortMs));
    server.scriptReply (CloudEndpoint::ping, 200, " success");
    EXPECT_FALSE (Utils::Ping (http, root, shortMs));

    const auto geo = server.getHostRoot();
    EXPECT_EQ (Utils::GetLocation (http, geo, shortMs), "Testland/Sampletown");
    EXPECT_EQ (Utils::GetCountry (http, geo, shortMs), "Testland");
    // The status in the reply decides: with "fail" the country and city beside it are ignored, and
    // both halves of the result become "NotDetected".
    server.scriptReply (CloudEndpoint::location, 200, R"({"status":"fail","country":"X","city":"Y"})");
    EXPECT_EQ (Utils::GetLocation (http, geo, shortMs), "NotDetected/NotDetected");
    server.injectFault (CloudEndpoint::location, CloudFault::garbledBody);
    EXPECT_EQ (Utils::GetLocation (http, geo, shortMs), "NotDetected/NotDetected");

    // The location lookup has to come before the ping below, whose failure does write a line and
    // would upset this count.
    const auto linesBefore = logs.getLines().size();
    server.stop();
    EXPECT_EQ (Utils::GetLocation (http, geo, shortMs), "NotDetected/NotDetected");
    EXPECT_EQ (logs.getLines().size(), linesBefore) << "the location lookup logs nothing";
    EXPECT_FALSE (Utils::Ping (http, root, shortMs));
    // Counted over the whole test: the two pings above that were answered with the wrong text add
    // no such line.
    EXPECT_EQ (logs.count ("Using URL " + root + "ping.php failed!"), 1);
}

TEST_F (CloudRequestsTest, TheMicrophoneFileIsDownloadedCheckedAndOtherwiseCopiedFromTheDesktop)
{
    folder.getFile().createDirectory();
    const auto desktop = folder.getFile().getChildFile ("Desktop");
    desktop.createDirectory();
    MicrophoneFiles files (http, server.getUrls(), folder.getFile().getChildFile ("DSP"));
    const auto root = server.getUrls().roomCalibrationRoot;
    const auto download = [&] (const juce::String& serial)
    { return Utils::DownloadMicFileFromCloud (http, root, files, desktop, serial, shortMs); };

    // The default scenario knows this serial number, so the server has a file for it; "123456"
    // below is unknown to it.
    ASSERT_TRUE (download ("204481"));
    EXPECT_TRUE (MicrophoneCorrectionFile::readCorrection (files.getFileFor ("204481")).has_value());
    EXPECT_EQ (server.getRequestLog().back().field ("mic_sn"), "204481");

    // Refused bodies leave no file; the desktop copy is taken when there is one.
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
    };

    const Case cases[] = {
        {"404", [] {}},
        {"empty", [&] { server.scriptReply (CloudEndpoint::micDownload, 200, ""); }},
        {"no correction line", [&] { server.scriptReply (CloudEndpoint::micDownload, 200, "just text\n"); }},
        {"10 MB", [&] { server.injectFault (CloudEndpoint::micDownload, CloudFault::hugeReply); }},
        {"close after headers",
         [&] { server.injectFault (CloudEndpoint::micDownload, CloudFault::closeAfterHeaders); }},
        {"500", [&] { server.injectFault (CloudEndpoint::micDownload, CloudFault::status500); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        server.clearFaults();
        c.arrange();
        EXPECT_FALSE (download ("123456"));
        EXPECT_FALSE (files.getFileFor ("123456").exists());
        // Counts hidden files too, so a partial or temporary file left by a refused download would
        // make it 2.
        EXPECT_EQ (files.getMicrophonesFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1)
            << "nothing but the first download remains";
    }

    server.clearFaults();
    // The server still has no file for this number, so success can only come from the desktop,
    // where the name is "KorvanQ801A", the serial number and ".txt".
    desktop.getChildFile ("KorvanQ801A123456.txt").replaceWithText ("from the desktop");
    EXPECT_TRUE (download ("123456"));
    EXPECT_EQ (files.getFileFor ("123456").loadFileAsString(), "from the desktop");

    // A server that does not answer leads to the desktop copy just as a refused reply does, but
    // the failed request is logged.
    server.stop();
    desktop.getChildFile ("KorvanQ801A654321.txt").replaceWithText ("copied");
    EXPECT_TRUE (download ("654321"));
    EXPECT_GE (logs.count ("micDownload.php failed!"), 1);
    EXPECT_FALSE (download ("../x"));
}

TEST_F (CloudRequestsTest, TheDownloadedMicrophoneFileGoesIntoPlaceAsEverySaveDoes)
{
    // Written beside its place and renamed there, as every save: what an interrupted save left
    // beside it is removed, and a file that is a link is replaced where it points.
    MicrophoneFiles files (http, server.getUrls(), folder.getFile().getChildFile ("DSP"));
    ASSERT_TRUE (files.getMicrophonesFolder().createDirectory());
    const auto target = files.getFileFor ("204481");
    // This folder is never created, so a download that succeeds here cannot have come from the
    // desktop.
    const auto desktop = folder.getFile().getChildFile ("Desktop");
    const auto download = [&]
    {
        return Utils::DownloadMicFileFromCloud (http, server.getUrls().roomCalibrationRoot, files, desktop, "204481",
                                                shortMs);
    };

    const auto leftover = target.getSiblingFile ("." + target.getFileName() + ".tmp-1a2b3c");
    ASSERT_TRUE (leftover.replaceWithText ("left behind"));
    ASSERT_TRUE (download());
    EXPECT_FALSE (leftover.exists());
    EXPECT_TRUE (MicrophoneCorrectionFile::readCorrection (target).has_value());

    const auto real = folder.getFile().getChildFile ("kept/mic.txt");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    ASSERT_TRUE (real.replaceWithText ("old"));
    // The link is made at the target's own path, and false tells createSymbolicLink() not to
    // overwrite, so the file from the first download has to go first.
    ASSERT_TRUE (target.deleteFile());
    ASSERT_TRUE (real.createSymbolicLink (target, false));
    ASSERT_TRUE (download());
    // Renaming straight onto the link would turn it into a plain file and leave "old" in the real
    // one; these two checks tell the cases apart.
    EXPECT_TRUE (target.isSymbolicLink());
    EXPECT_TRUE (MicrophoneCorrectionFile::readCorrection (real).has_value());
    EXPECT_EQ (files.getMicrophonesFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1)
        << "nothing but the file is left";
}

// Every service root is made from the production host root: the test root is in no request address.
TEST (CloudServiceUrlsTest, TheTestHostRootIsInNoServiceAddress)
{
    // Three different hosts, so the host in each result shows which argument it was made from.
    const auto urls = CloudServiceUrls::fromHostRoots ("https://p.example/", "https://t.example/", "http://g.example/");

    for (const auto& root :
         {urls.serviceRoot, urls.loginRoot, urls.communityRoot, urls.backupRoot, urls.roomCalibrationRoot})
    {
        EXPECT_TRUE (root.startsWith ("https://p.example/")) << root;
        EXPECT_FALSE (root.contains ("t.example")) << root;
    }

    EXPECT_EQ (urls.communityRoot, urls.loginRoot + "korvancommunity/");
    EXPECT_EQ (urls.geolocationRoot, "http://g.example/");
}
