// The background text fetch against our test server: answers, errors of each misbehaving endpoint, the watchdog,
// answers that come after it, and destroying a fetch in the middle of a transfer.

#include "OnlineTestSupport.h"

#include "AsyncHttpStringGet.h"

using namespace OnlineTest;

namespace
{
struct FetchCase
{
    const char* name;
    const char* path;       // on the test server; an address of its own when it has a scheme or is empty
    const char* expected;   // the first answer
};

const FetchCase fetchCases[] = {
    { "Body", "/check_notifications.asp", "<Notifications/>" },
    { "CapitalScheme", "HTTP://127.0.0.1:PORT/check_notifications.asp", "<Notifications/>" },
    { "EmptyBody", "/bad/empty", "" },
    { "NotFound", "/bad/404", "Error 404" },
    { "ServerError", "/bad/500", "Error 500" },
    { "RedirectChain", "/bad/redirect/0", "Error 302" },
    { "ShortBody", "/bad/short", "Error INCOMPLETE" },
    { "HugeBody", "/bad/huge", "Error TOO LARGE" },
    { "HugeBodyWithoutLength", "/bad/huge-unannounced", "Error TOO LARGE" },
    { "StalledBody", "/bad/stall", "Error TIMEOUT" },
    { "LateAnswer", "/bad/late/5", "Error TIMEOUT" },
    { "FtpScheme", "ftp://127.0.0.1/file", "Error TIMEOUT" },
    { "EmptyAddress", "", "Error TIMEOUT" },
    { "NobodyListening", "http://127.0.0.1:9/", "Error TIMEOUT" },
};

class FetchTest : public ::testing::TestWithParam<FetchCase>
{
protected:
    TestServer server;

    juce::String addressFor (const FetchCase& c) const
    {
        const juce::String path (c.path);
        if (path.isEmpty() || path.contains ("://"))
            return path.replace ("PORT", juce::String (server.port));
        return server.url (path);
    }
};
} // namespace

TEST_P (FetchTest, FirstAnswerIsTheBodyOrAClearError)
{
    ASSERT_TRUE (server.isRunning());
    server.serve ("feed.xml", "<Notifications/>");

    juce::StringArray answers;
    auto fetch = std::make_unique<AsyncHttpStringGet> (addressFor (GetParam()),
                                                       [&answers] (const juce::String& text) { answers.add (text); }, 2);

    ASSERT_TRUE (pumpUntil ([&] { return ! answers.isEmpty(); }, 30000));
    EXPECT_EQ (answers[0], juce::String (GetParam().expected));

    // An error status is one answer only: the watchdog stopped when it came.
    if (juce::String (GetParam().expected).startsWith ("Error 4"))
    {
        pumpFor (2300);
        EXPECT_EQ (answers.size(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P (Endpoints, FetchTest, ::testing::ValuesIn (fetchCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

namespace
{
struct LateCase
{
    const char* name;
    const char* path;       // on the test server
    const char* feed;       // served as feed.xml
    const char* seconds;    // feed.xml's pace, when it has one
};

// Each answer comes well after the watchdog's two seconds, and before the fetch would let go of the connection.
const LateCase lateCases[] = {
    { "AnswerAfterFiveSeconds", "/bad/late/5", "", nullptr },
    { "HeadersAfterFiveSeconds", "/late/5/check_notifications.asp", "<Notifications/>", nullptr },
    { "BodyDrippingAtFiftyBytesPerSecond", "/check_notifications.asp",
      "<Notifications><Entry ID=\"1\">A notification whose text arrives at fifty bytes a second for five seconds: far"
      " below the hundred bytes a second under which a transport may drop a connection as too slow, and long after"
      " the watchdog has answered.</Entry></Notifications>", "5" },
};

class LateAnswerTest : public ::testing::TestWithParam<LateCase> {};
} // namespace

TEST_P (LateAnswerTest, IsDeliveredAfterTheTimeout)
{
    TestServer server;
    ASSERT_TRUE (server.isRunning());
    const auto& c = GetParam();
    server.serve ("feed.xml", c.feed);
    if (c.seconds != nullptr)
        server.serve ("feed.xml.seconds", c.seconds);

    juce::StringArray answers;
    AsyncHttpStringGet fetch (server.url (c.path), [&answers] (const juce::String& text) { answers.add (text); }, 2);
    ASSERT_TRUE (pumpUntil ([&] { return ! fetch.isTransferring(); }, 60000));

    const juce::String body = juce::String (c.feed).isEmpty() ? juce::String ("late answer") : juce::String (c.feed);
    juce::StringArray expected;
    expected.add ("Error TIMEOUT");
    expected.add (body);
    EXPECT_EQ (answers, expected);
}

INSTANTIATE_TEST_SUITE_P (Answers, LateAnswerTest, ::testing::ValuesIn (lateCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (FetchLifetime, DestroyedInMidTransferNeverAnswersAndLeavesNoWorker)
{
    TestServer server;
    ASSERT_TRUE (server.isRunning());
    const int workersBefore = ZanHttpTransfer::getNumRunningWorkers();

    for (const char* path : { "/bad/stall", "/bad/late/3", "/bad/slow" })
    {
        int calls = 0;
        auto fetch = std::make_unique<AsyncHttpStringGet> (server.url (path), [&calls] (const juce::String&) { ++calls; }, 2);
        pumpFor (300);

        // The worker has left by the time the fetch is gone: nothing of it can outlive its owner.
        fetch.reset();
        EXPECT_EQ (ZanHttpTransfer::getNumRunningWorkers(), workersBefore) << path;

        pumpFor (2500);
        EXPECT_EQ (calls, 0) << path;
    }
}
