// The transfer itself, against our test servers (one plain, one https with a certificate of its own), through the
// real libcurl with one of its functions stood in for where a case needs it: a worker held up where the library
// lets go of a transfer (as libcurl before 7.87 is while a host-name lookup goes on) leaves a newer download's
// file alone; redirects keep an https transfer on https; a transfer whose protocols cannot be limited is not
// started. Also what counts as a web address.

#include "OnlineTestSupport.h"

#include "ZanCurlLibrary.h"
#include "ZanHttpTransfer.h"
#include "ZanWebAddress.h"

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <vector>

using namespace OnlineTest;

namespace
{
using Ending = ZanHttpTransfer::Ending;

const ZanCurlLibrary& systemLibrary()
{
    static const auto* library = ZanCurlLibrary::open();
    return *library;
}

/** Runs a transfer to its end on the message loop. */
ZanHttpTransfer::Outcome fetch (const ZanHttpTransfer::Request& request)
{
    ZanHttpTransfer::Outcome outcome;
    bool done = false;
    ZanHttpTransfer transfer (request, [&] (ZanHttpTransfer::Outcome& o) {
        outcome = std::move (o);
        done = true;
    });
    EXPECT_TRUE (pumpUntil ([&] { return done; }, TestSupport::patientWaitMs)) << request.url;
    return outcome;
}

//==============================================================================
// Letting go of a transfer waits at a gate the test opens.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool open = false;
} gate;

CURLMcode removeHandleBehindTheGate (CURLM* multi, CURL* easy)
{
    {
        std::unique_lock<std::mutex> lock (gate.mutex);
        gate.reached = true;
        gate.changed.notify_all();
        gate.changed.wait (lock, [] { return gate.open; });
    }
    return systemLibrary().multi_remove_handle (multi, easy);
}

// Every handle trusts the secure test server's certificate.
std::string trustedCertificate;

CURL* easyInitTrustingTheTestServer()
{
    auto* easy = systemLibrary().easy_init();
    if (easy != nullptr)
        systemLibrary().easy_setopt (easy, CURLOPT_CAINFO, trustedCertificate.c_str());
    return easy;
}

// Some options are refused, as a library that does not know them refuses them.
std::vector<CURLoption> refusedOptions;

CURLcode setoptRefusing (CURL* easy, CURLoption option, ...)
{
    if (std::find (refusedOptions.begin(), refusedOptions.end(), option) != refusedOptions.end())
        return CURLE_UNKNOWN_OPTION;

    // Every option's argument is a long, a pointer or a 64-bit offset, each passed in one 64-bit word here.
    va_list arguments;
    va_start (arguments, option);
    auto* argument = va_arg (arguments, void*);
    va_end (arguments);
    return systemLibrary().easy_setopt (easy, option, argument);
}
} // namespace

//==============================================================================
TEST (TransferLeftBehind, LeavesTheFileOfANewerDownloadAlone)
{
    ASSERT_NE (ZanCurlLibrary::open(), nullptr);
    TestServer server;
    ASSERT_TRUE (server.isRunning());
    std::string archive (300 * 1024, '\0');
    for (size_t i = 0; i < archive.size(); ++i)
        archive[i] = (char) (i * 7 % 251);
    server.serveBytes ("archive.zip", archive);
    const juce::String path ("/products/Corvala/files/ZanCorvalaDataFiles2025.zip");
    const auto target = scratchFile ("archive.zip");
    const int workersBefore = ZanHttpTransfer::getNumRunningWorkers();
    gate.reached = gate.open = false;

    // The first download drips in; it is still arriving when its owner lets go of it.
    auto heldLibrary = systemLibrary();
    heldLibrary.multi_remove_handle = removeHandleBehindTheGate;
    ZanHttpTransfer::Request first;
    first.url = server.url ("/drip/120" + path);
    first.maxBytes = 1024 * 1024;
    first.targetFile = target;
    first.library = &heldLibrary;
    auto transfer = std::make_unique<ZanHttpTransfer> (first, [] (ZanHttpTransfer::Outcome&) { ADD_FAILURE(); });
    ASSERT_TRUE (TestSupport::waitUntil ([&] { return transfer->getBytesReceived() > 0; }));
    ASSERT_TRUE (target.existsAsFile());

    // Its worker is held where the library lets go of the transfer; the owner stops waiting and goes.
    transfer.reset();
    ASSERT_TRUE (TestSupport::waitUntil ([] {
        const std::lock_guard<std::mutex> lock (gate.mutex);
        return gate.reached;
    }));
    EXPECT_EQ (ZanHttpTransfer::getNumRunningWorkers(), workersBefore + 1);
    EXPECT_FALSE (target.exists()) << "the held worker still had its partial file";

    // A newer download into the same file completes, and keeps its archive locked as the unpacking would.
    ZanHttpTransfer::Request second;
    second.url = server.url (path);
    second.maxBytes = first.maxBytes;
    second.targetFile = target;
    auto newer = fetch (second);
    ASSERT_EQ (newer.ending, Ending::complete);
    ASSERT_NE (newer.file, nullptr);

    // The held worker goes on and ends; the newer archive is whole.
    {
        const std::lock_guard<std::mutex> lock (gate.mutex);
        gate.open = true;
    }
    gate.changed.notify_all();
    ASSERT_TRUE (TestSupport::waitUntil ([&] { return ZanHttpTransfer::getNumRunningWorkers() == workersBefore; }));
    juce::MemoryBlock onDisk;
    ASSERT_TRUE (target.loadFileAsData (onDisk));
    EXPECT_EQ (onDisk, juce::MemoryBlock (archive.data(), archive.size()));

    newer.file->remove();
    EXPECT_FALSE (target.exists());
}

//==============================================================================
namespace
{
struct RedirectCase
{
    const char* name;
    bool startsSecure;
    bool endsSecure;
    Ending ending;
};

const RedirectCase redirectCases[] = {
    { "HttpsToHttpIsRefused", true, false, Ending::httpStatus },
    { "HttpsToHttpsIsFollowed", true, true, Ending::complete },
    { "HttpToHttpsIsFollowed", false, true, Ending::complete },
    { "HttpToHttpIsFollowed", false, false, Ending::complete },
};

class RedirectTest : public ::testing::TestWithParam<RedirectCase> {};
} // namespace

TEST_P (RedirectTest, NeverLeavesHttpsForPlainHttp)
{
    ASSERT_NE (ZanCurlLibrary::open(), nullptr);
    TestServer plain, secure (true);
    ASSERT_TRUE (plain.isRunning());
    ASSERT_TRUE (secure.isRunning()) << "the secure test server needs openssl";
    const juce::String feed ("<Notifications/>");
    for (auto* server : { &plain, &secure })
        server->serve ("feed.xml", feed);
    trustedCertificate = secure.certificate().getFullPathName().toStdString();
    auto trustingLibrary = systemLibrary();
    trustingLibrary.easy_init = easyInitTrustingTheTestServer;

    const auto& c = GetParam();
    const auto& from = c.startsSecure ? secure : plain;
    const auto& to = c.endsSecure ? secure : plain;
    ZanHttpTransfer::Request request;
    request.url = from.url ("/bad/moved?to=" + juce::URL::addEscapeChars (to.url ("/check_notifications.asp"), true));
    request.library = &trustingLibrary;
    const auto outcome = fetch (request);

    EXPECT_EQ (outcome.ending, c.ending) << ZanHttpTransfer::describe (outcome);
    if (c.ending == Ending::complete)
        EXPECT_EQ (outcome.body.toString(), feed);
    else
        EXPECT_EQ (outcome.status, 302);
    EXPECT_EQ (to.requests().contains ("/check_notifications.asp"), c.ending == Ending::complete)
        << to.requests().joinIntoString (" ");
}

INSTANTIATE_TEST_SUITE_P (Transfer, RedirectTest, ::testing::ValuesIn (redirectCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
namespace
{
struct LimitCase
{
    const char* name;
    std::vector<CURLoption> refused;
    Ending ending;
};

const LimitCase limitCases[] = {
    { "OlderLibraryLimitsByMask", { CURLOPT_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS_STR }, Ending::complete },
    { "NoLimitOnTheAddress", { CURLOPT_PROTOCOLS_STR, CURLOPT_PROTOCOLS }, Ending::unreachable },
    { "NoLimitOnRedirects", { CURLOPT_REDIR_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS }, Ending::unreachable },
};

class ProtocolLimitTest : public ::testing::TestWithParam<LimitCase> {};
} // namespace

TEST_P (ProtocolLimitTest, ATransferThatCannotBeLimitedIsNotStarted)
{
    ASSERT_NE (ZanCurlLibrary::open(), nullptr);
    TestServer server;
    ASSERT_TRUE (server.isRunning());
    server.serve ("feed.xml", "<Notifications/>");
    const auto& c = GetParam();
    refusedOptions = c.refused;
    auto refusingLibrary = systemLibrary();
    refusingLibrary.easy_setopt = setoptRefusing;

    ZanHttpTransfer::Request request;
    request.url = server.url ("/check_notifications.asp");
    request.library = &refusingLibrary;
    const auto outcome = fetch (request);

    EXPECT_EQ (outcome.ending, c.ending) << ZanHttpTransfer::describe (outcome);
    EXPECT_EQ (server.requests().size(), c.ending == Ending::complete ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P (Transfer, ProtocolLimitTest, ::testing::ValuesIn (limitCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (WebAddress, OnlyHttpAndHttpsWithoutControlCharacters)
{
    struct Case { const char* address; bool web; bool secure; };
    for (auto c : { Case { "http://example.com", true, false }, Case { "HTTPS://example.com/a?b=1", true, true },
                    Case { "https://example.com/a b", true, true }, Case { "Http://127.0.0.1:8080/x", true, false },
                    Case { "httpx", false, false }, Case { "http:evil", false, false }, Case { "https:/one", false, false },
                    Case { "javascript:alert(1)", false, false }, Case { "file:///etc/passwd", false, false },
                    Case { "ftp://example.com/a.zip", false, false }, Case { "help_eula.htm", false, false },
                    Case { "", false, false }, Case { " https://example.com", false, false },
                    Case { "https://example.com/\r\nHost: other", false, true }, Case { "http://a/\tb", false, false },
                    Case { "http://a/\x7f", false, false } })
    {
        EXPECT_EQ (ZanWebAddress::isWebAddress (c.address), c.web) << c.address;
        EXPECT_EQ (ZanWebAddress::isSecure (c.address), c.secure) << c.address;
    }
}
