// The background text fetch against our test server: answers, errors of each misbehaving endpoint, the watchdog,
// and destroying a fetch in the middle of a transfer.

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
    { "LateAnswer", "/bad/late/4", "Error TIMEOUT" },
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

    ASSERT_TRUE (pumpUntil ([&] { return ! answers.isEmpty(); }, 6000));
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

TEST (FetchLifetime, DestroyedInMidTransferNeverAnswersAndReturnsAtOnce)
{
    TestServer server;
    ASSERT_TRUE (server.isRunning());
    const int workersBefore = ZanHttpTransfer::getNumRunningWorkers();

    for (const char* path : { "/bad/stall", "/bad/late/3", "/bad/slow" })
    {
        int calls = 0;
        auto fetch = std::make_unique<AsyncHttpStringGet> (server.url (path), [&calls] (const juce::String&) { ++calls; }, 2);
        pumpFor (300);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        fetch.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0) << path;

        pumpFor (2500);
        EXPECT_EQ (calls, 0) << path;
    }

    // The cancelled workers leave on their own.
    EXPECT_TRUE (pumpUntil ([&] { return ZanHttpTransfer::getNumRunningWorkers() <= workersBefore; }, 5000));
}
