/*
 * Drives CloudAccount against a local simulated service and checks both the state it ends in and
 * the requests it sent on the way. A test sets the stored login id and the computer's user name,
 * builds the account, refreshes it with updateLoginState() and then reads the state, the server's
 * request log or the log lines. A refresh asks for the account first when an id is stored, and
 * falls back to a user entry when that does not log in. Later tests run refreshes on a second
 * thread to check that a reader never sees a mixed state and that a late or cancelled refresh
 * changes nothing.
 */
#include "cloud/CloudAccount.h"
#include "cloud/CloudServerFixture.h"

#include <atomic>
#include <optional>
#include <thread>

namespace
{
using sim::CloudEndpoint;
using sim::CloudFault;

const juce::String accountPath ("/KorvanCloud/CloudServices/1.2/Login/checking/getuserlogininfo.php");
const juce::String entryPath ("/KorvanCloud/CloudServices/1.2/CloudRoomfit/DbInsertUser_nonlogged.php");
const juce::String setupListPath ("/KorvanCloud/CloudServices/1.2/BackupService/setupOpen.php");

class CloudAccountTest : public CloudServerFixture
{
protected:
    // The two lambdas read the fixture's fields when the account calls them, not when it is built.
    // A test can therefore change the stored id between two refreshes of one account. They hold
    // the fixture's address, so the account must not outlive the test.
    CloudAccount makeAccount()
    {
        return CloudAccount (
            http, server.getUrls(), [this] { return storedLoginId; }, [this] { return computerUserName; },
            CloudTimeouts{shortTimeoutMs, shortTimeoutMs});
    }

    // Empty by default, which makes a refresh skip the account query and send just the user entry.
    juce::String storedLoginId;
    juce::String computerUserName{"studio"};
};

/** One row of the login table: what is stored and what the service answers, and the state after. */
struct LoginCase
{
    const char* name;
    juce::String storedId;
    std::optional<std::string> accountReply; // replaces the scenario's answer to the account query
    std::optional<std::string> entryReply;   // replaces the scenario's answer to the user entry
    // Also decides the expected state word: "loggedin" when true, "nonlogged" when false.
    bool loggedIn;
    // The row initialisers fill these by position: login id, user id, user name, mail address.
    juce::String loginId, userId, userName, emailAddress;
    juce::StringArray paths; // the requests sent, in order
};

TEST_F (CloudAccountTest, LoginTable)
{
    // An empty optional leaves the scenario's own answer: user id 17 for L-100, and 42 for a user
    // entry. Three non-blank lines are needed to log in. With "17\r\nAnn" there are two, so L-100
    // and 17 are kept, the entry request follows and its 42 replaces the 17. If the entry answers
    // "0" instead, the 17 stays.
    const LoginCase cases[] = {
        {"no stored id: no account query, the computer's user gets its id",
         "",
         {},
         {},
         false,
         "",
         "42",
         "studio",
         "",
         {entryPath}},
        {"a known account logs in, no entry request",
         "L-100",
         {},
         {},
         true,
         "L-100",
         "17",
         "Ann Example",
         "ann@example.org",
         {accountPath}},
        {"an unknown id: not logged in, the stored id is not taken",
         "L-999",
         {},
         {},
         false,
         "",
         "42",
         "studio",
         "",
         {accountPath, entryPath}},
        {"the word error is an unknown id too",
         "L-100",
         "error",
         {},
         false,
         "",
         "42",
         "studio",
         "",
         {accountPath, entryPath}},
        {"UserDoesNotExist: not logged in, the computer's user gets its id",
         "L-100",
         "UserDoesNotExist",
         {},
         false,
         "",
         "42",
         "studio",
         "",
         {accountPath, entryPath}},
        {"two lines: not logged in, yet the id and the first line are kept, the entry replaces the user id",
         "L-100",
         "17\r\nAnn",
         {},
         false,
         "L-100",
         "42",
         "studio",
         "",
         {accountPath, entryPath}},
        {"two lines and an entry reply of 0: the first line stays the user id",
         "L-100",
         "17\nAnn",
         "0",
         false,
         "L-100",
         "17",
         "studio",
         "",
         {accountPath, entryPath}},
        {"blank and empty lines between the lines are skipped",
         "L-100",
         "17\r\n \r\n\r\nAnn\r\r\nann@x",
         {},
         true,
         "L-100",
         "17",
         "Ann",
         "ann@x",
         {accountPath}},
        {"the account words in another case are account lines",
         "L-100",
         "USERDOESNOTEXIST",
         {},
         false,
         "L-100",
         "42",
         "studio",
         "",
         {accountPath, entryPath}},
        {"a huge entry number is judged by its digits",
         "",
         {},
         "99999999999999999999",
         false,
         "",
         "99999999999999999999",
         "studio",
         "",
         {entryPath}},
        {"an entry reply without leading number keeps the user id",
         "",
         {},
         "NoSuchThing",
         false,
         "",
         "",
         "studio",
         "",
         {entryPath}},
        {"an entry reply of zeros keeps the user id", "", {}, "000", false, "", "", "studio", "", {entryPath}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One server serves all rows. The log must start empty because the paths are compared as a
        // whole list below.
        server.clearFaults();
        server.clearRequestLog();

        if (c.accountReply)
            server.scriptReply (CloudEndpoint::accountQuery, 200, *c.accountReply);
        if (c.entryReply)
            server.scriptReply (CloudEndpoint::nonLoggedUser, 200, *c.entryReply);

        storedLoginId = c.storedId;
        // A new account for each row, so that an id kept from the row before cannot pass for a
        // result of this one.
        auto account = makeAccount();
        account.updateLoginState();
        const auto state = account.getState();

        EXPECT_EQ (state.loggedIn, c.loggedIn);
        EXPECT_EQ (state.loginState, c.loggedIn ? "loggedin" : "nonlogged");
        EXPECT_EQ (state.loginId, c.loginId);
        EXPECT_EQ (state.userId, c.userId);
        EXPECT_EQ (state.userName, c.userName);
        EXPECT_EQ (state.emailAddress, c.emailAddress);
        // Comparing the full list also proves what was not sent: a row with just the entry path
        // fails if an account query went out.
        EXPECT_EQ (requestedPaths(), c.paths);
    }
}

TEST_F (CloudAccountTest, ALoggedInAccountListsItsCloudSetups)
{
    storedLoginId = "L-100";
    auto account = makeAccount();
    account.updateLoginState();
    // Drops the login's own request, so that the setup request is the first and only entry checked
    // below.
    server.clearRequestLog();

    EXPECT_EQ (account.openCloudSetup(), "a.tyr***b.tyr");

    const auto log = server.getRequestLog();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].method, "POST");
    EXPECT_EQ (log[0].path, setupListPath);
    ASSERT_EQ (log[0].fields.size(), 2u);
    // The user id comes from the login reply, not from the test, so the refresh has to run before
    // the setups are asked for.
    EXPECT_EQ (log[0].fields[0], std::make_pair (juce::String ("user_id"), juce::String ("17")));
    EXPECT_EQ (log[0].fields[1], std::make_pair (juce::String ("login_id"), juce::String ("L-100")));
}

TEST_F (CloudAccountTest, AUserWithoutSetupsGetsTheServiceWord)
{
    auto account = makeAccount();
    account.updateLoginState();
    // The service's word is handed on unchanged. A failed request gives empty text instead, so a
    // caller can tell "no setups" from "no answer".
    EXPECT_EQ (account.openCloudSetup(), "NoSetupFound");
}

TEST_F (CloudAccountTest, AwkwardNamesAndIdsArriveIntactAsOneParameter)
{
    // An unescaped "&" would split the value into two parameters, "#" would cut the query off and
    // "%" would begin an escape. The accented letters take two bytes each in UTF-8, hence the
    // explicit CharPointer_UTF8. The "t" between them is no hex digit, so it ends the escape
    // before it.
    const juce::String awkward (juce::CharPointer_UTF8 ("R&D #2 100% \xc3\xa9t\xc3\xa9"));
    storedLoginId = awkward;
    computerUserName = awkward;
    auto account = makeAccount();
    account.updateLoginState();

    const auto log = server.getRequestLog();
    ASSERT_EQ (log.size(), 2u);
    // One field shows that the "&" inside the value did not start a second one.
    ASSERT_EQ (log[0].fields.size(), 1u);
    EXPECT_EQ (log[0].field ("login_id"), awkward);
    ASSERT_EQ (log[1].fields.size(), 1u);
    EXPECT_EQ (log[1].field ("user_name"), awkward);
}

TEST_F (CloudAccountTest, TheComputerUserNameIsCutTo255Characters)
{
    computerUserName = juce::String::repeatedString ("n", 300);
    auto account = makeAccount();
    account.updateLoginState();

    EXPECT_EQ (account.getUserName().length(), 255);
    // The cut name must also be the one sent. With no stored id the user entry is the first
    // request.
    EXPECT_EQ (server.getRequestLog().at (0).field ("user_name").length(), 255);
}

TEST_F (CloudAccountTest, AccountQueryFailuresGiveNoUserDataAndTheirLogLine)
{
    struct Case
    {
        const char* name;
        std::function<void (sim::CloudServer&)> arrange;
        const char* logLine;
    };

    const Case cases[] = {
        {"404 with a body",
         [] (sim::CloudServer& s) { s.injectFault (CloudEndpoint::accountQuery, CloudFault::notFound); },
         " failed with status code: 404"},
        {"10 MB, no answer within the size limit",
         [] (sim::CloudServer& s) { s.injectFault (CloudEndpoint::accountQuery, CloudFault::hugeReply); },
         " failed with status code: 0"},
        {"no answer", [] (sim::CloudServer& s) { s.injectFault (CloudEndpoint::accountQuery, CloudFault::noAnswer); },
         " failed with status code: 0"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.clearFaults();
        c.arrange (server);
        // The log keeps growing over the rows, and two rows expect the same line with status 0, so
        // the check is for one more line than before and not for a total.
        const auto before = logs.count (c.logLine);

        auto account = makeAccount();
        // The three causes give the caller the same word; just the log line tells them apart.
        EXPECT_EQ (account.getUserLoginInfo ("L-100"), "NoUserData");
        EXPECT_EQ (logs.count (c.logLine), before + 1);
        EXPECT_EQ (logs.count ("?"), 0) << "the logged address holds no query";
    }
}

TEST_F (CloudAccountTest, AnUnreachableServiceLeavesTheUserNotLoggedIn)
{
    storedLoginId = "L-100";
    auto account = makeAccount();
    // Stopped after the account has taken its addresses from the running server, so the requests
    // go to an address where nothing answers.
    server.stop();
    account.updateLoginState();
    const auto state = account.getState();

    EXPECT_FALSE (state.loggedIn);
    EXPECT_EQ (state.loginState, "nonlogged");
    EXPECT_EQ (state.loginId, "");
    // Neither request brought an id, so both ids stay empty, while the user name still comes from
    // the computer.
    EXPECT_EQ (state.userId, "");
    EXPECT_EQ (state.userName, "studio");
    // Counted before the direct call below, which uses the same script again.
    EXPECT_EQ (logs.count ("DbInsertUser_nonlogged.php failed!"), 1);
    // The word has no leading number, so a refresh that gets it does not take it for a user id.
    EXPECT_EQ (account.insertNonLoggedUser ("studio"), "NoResponse");
    EXPECT_EQ (account.openCloudSetup(), "");
    EXPECT_EQ (logs.count ("setupOpen.php failed!"), 1);
}

TEST_F (CloudAccountTest, TheSetupListOfAnErrorPageIsNone)
{
    server.injectFault (CloudEndpoint::setupList, CloudFault::notFound);
    auto account = makeAccount();

    // The body of the 404 page must not be passed on as a list of setups.
    EXPECT_EQ (account.openCloudSetup(), "");
    EXPECT_EQ (logs.count ("setupOpen.php failed with status code: 404"), 1);
}

TEST_F (CloudAccountTest, TheServerCheckWantsTheExactWord)
{
    struct Case
    {
        std::optional<std::string> reply;
        std::optional<CloudFault> fault;
        bool reachable;
    };

    // The first row changes nothing and shows that the plain server passes. A reply of "" is a
    // scripted empty body, unlike {}, which scripts none. A trailing line end or another letter
    // case is enough to fail the check.
    const Case cases[] = {
        {{}, {}, true},
        {"Korvan Cloud Server\r\n", {}, false},
        {"korvan cloud server", {}, false},
        {"", {}, false},
        {{}, CloudFault::crOnlyReply, false},
        {{}, CloudFault::binaryReply, false},
        {{}, CloudFault::notFound, false},
        {{}, CloudFault::hugeReply, false},
        {{}, CloudFault::noAnswer, false},
    };

    // One account checks the rows in turn, so the success of the first row must not be remembered
    // for the next.
    auto account = makeAccount();

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (i);
        server.clearFaults();

        if (cases[i].reply)
            server.scriptReply (CloudEndpoint::serverCheck, 200, *cases[i].reply);
        if (cases[i].fault)
            server.injectFault (CloudEndpoint::serverCheck, *cases[i].fault);

        EXPECT_EQ (account.checkCloudServer(), cases[i].reachable);
    }

    EXPECT_EQ (server.getRequestLog().at (0).path, "/");
    server.stop();
    EXPECT_FALSE (account.checkCloudServer());
    // The port is not fixed, so the text searched for ends at the colon.
    EXPECT_GE (logs.count ("Using URL http://127.0.0.1:"), 1);
}

// The number is judged digit by digit because converting it could overflow: twenty nines do not
// fit in 64 bits. In " 0007abc" the blank and the zeros are passed over, the 7 decides and the
// letters end the number. Text without a leading digit counts as zero.
TEST (CloudAccountNumbers, LeadingNumbersAreJudgedByTheirDigits)
{
    EXPECT_TRUE (CloudAccount::hasNonZeroLeadingNumber ("42"));
    EXPECT_TRUE (CloudAccount::hasNonZeroLeadingNumber ("99999999999999999999"));
    EXPECT_TRUE (CloudAccount::hasNonZeroLeadingNumber (" 0007abc"));
    EXPECT_TRUE (CloudAccount::hasNonZeroLeadingNumber ("-3"));
    EXPECT_FALSE (CloudAccount::hasNonZeroLeadingNumber ("0"));
    EXPECT_FALSE (CloudAccount::hasNonZeroLeadingNumber ("00000000000000000000000"));
    EXPECT_FALSE (CloudAccount::hasNonZeroLeadingNumber ("NoResponse"));
    EXPECT_FALSE (CloudAccount::hasNonZeroLeadingNumber (""));
    EXPECT_FALSE (CloudAccount::hasNonZeroLeadingNumber ("\r"));
}

/** Answers the account query with one of two accounts, by turns, at once. */
class AlternatingAccounts final : public HttpClient
{
public:
    // The first call makes the count 1, which is odd, and gets the second account; the next gets
    // the first. Both replies have three lines, so a refresh logs in without an entry request.
    HttpReply get (const juce::String&, const std::vector<HttpParameter>&, int, const HttpOptions&) override
    {
        const bool first = (++calls % 2) == 0;
        return {true, 200, first ? "1\r\nFirst\r\nfirst@x" : "2\r\nSecond\r\nsecond@x"};
    }

    HttpReply postForm (const juce::String&, const std::vector<HttpParameter>&, int, const HttpOptions&) override
    {
        return {};
    }

private:
    std::atomic<int> calls{0};
};

TEST (CloudAccountThreads, ReadersSeeOneWholeStateWhileRefreshesSwapIt)
{
    // Declared before the account that uses it, so that it is destroyed after it.
    AlternatingAccounts http;
    CloudAccount account (
        http, CloudServiceUrls::fromHostRoots(), [] { return juce::String ("L-1"); },
        [] { return juce::String ("studio"); });
    // Fills the state before the reading starts. Otherwise the first reads could find an account
    // not yet logged in and count it as inconsistent.
    account.updateLoginState();

    std::atomic<bool> reading{true};
    std::thread refresher (
        [&]
        {
            while (reading.load())
                account.updateLoginState();
        });

    constexpr int reads = 1000;
    int inconsistent = 0;

    for (int i = 0; i < reads; ++i)
    {
        // Takes the state in one call. Separate getters could return the user id of one refresh
        // and the name of the next. User id "1" with the name "Second" is the kind of mix that is
        // counted here.
        const auto state = account.getState();
        const bool first = state.userId == "1" && state.userName == "First" && state.emailAddress == "first@x";
        const bool second = state.userId == "2" && state.userName == "Second" && state.emailAddress == "second@x";

        if (!(state.loggedIn && state.loginId == "L-1" && (first || second)))
            ++inconsistent;
    }

    // Must be cleared before the join, since the refresher loops until it is.
    reading = false;
    refresher.join();
    EXPECT_EQ (inconsistent, 0);
}
} // namespace

namespace
{
// The order in which states were begun decides: a refresh still waiting for the service when the
// user logs out (or in) ends without undoing it, and a cancelled refresh changes nothing.
TEST_F (CloudAccountTest, ARefreshBegunBeforeALaterStateNeverUndoesIt)
{
    storedLoginId = "L-100";
    auto account = makeAccount();
    // Holds the reply back, so that the logout falls between the refresh's request and its answer.
    server.injectFault (CloudEndpoint::accountQuery, CloudFault::lateReply);

    std::thread slowRefresh ([&] { account.updateLoginState(); });
    // Not an ASSERT: that would return here and destroy a thread that can still be joined, which
    // ends the whole program.
    EXPECT_TRUE (waitForRequestTo (accountPath)); // the thread is joined below
    account.setState (account.notLoggedIn());     // the logout, while the refresh waits
    slowRefresh.join();

    EXPECT_FALSE (account.isLoggedIn());
    EXPECT_EQ (account.getLoginState(), CloudAccount::stateNotLoggedIn);
    // The late reply carried user id 17. Empty text shows that none of it was taken.
    EXPECT_EQ (account.getUserId(), "");

    // A refresh begun after it is taken.
    account.updateLoginState();
    EXPECT_TRUE (account.isLoggedIn());
}

TEST_F (CloudAccountTest, ACancelledRefreshChangesNothing)
{
    storedLoginId = "L-100";
    auto account = makeAccount();
    account.updateLoginState();
    ASSERT_TRUE (account.isLoggedIn());

    // Makes the next refresh send the user entry, which the fault leaves unanswered. Run to its
    // end, that refresh would log the account out. The field is changed before the thread starts,
    // so the two do not touch it at once.
    storedLoginId = "";
    server.injectFault (CloudEndpoint::nonLoggedUser, CloudFault::noAnswer);
    std::atomic<bool> cancel{false};
    std::thread refresh ([&] { account.updateLoginState (JobStop (cancel)); });
    EXPECT_TRUE (waitForRequestTo (entryPath)); // the thread is joined below
    cancel = true;
    refresh.join();
    // Released after the join, so that it is the cancel that ends the refresh and not a change at
    // the server.
    server.releaseHeld();

    EXPECT_TRUE (account.isLoggedIn()) << "the state in place stays until a refresh ends whole";
}
} // namespace
