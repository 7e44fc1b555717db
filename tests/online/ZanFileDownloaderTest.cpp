// The download panel against our test server: the archive arrives whole; each misbehaving endpoint ends in a
// clear error and leaves no file; bodies at several paces, stalled ones abandoned; destroying the panel in
// mid-transfer.

#include "OnlineTestSupport.h"

#include "ZanFileDownloader.h"

using namespace OnlineTest;

namespace
{
// Collects every callback in arrival order, so the tests compare whole arrays and an extra or
// repeated call fails them as surely as a missing one.
struct Finish
{
    juce::StringArray results;      // what onDownloadFinished received
    juce::StringArray startErrors;  // what onStartError received
};

// The callbacks hold a reference to finish, so each caller declares its Finish before the
// downloader it returns; the downloader is then destroyed first and never calls into a gone
// object.
std::unique_ptr<ZanFileDownloader> makeDownloader (const juce::String& url, const juce::File& target, Finish& finish)
{
    auto downloader = std::make_unique<ZanFileDownloader> (url, target);
    downloader->onDownloadFinished = [&finish] (const juce::String& r) { finish.results.add (r); };
    downloader->onStartError = [&finish] (const juce::String& e) { finish.startErrors.add (e); };
    downloader->setSize (1024, 512);
    return downloader;
}

// Per-process name in the temporary folder, for example "whole" in process 1234 gives
// corvala-download-1234-whole.zip, so parallel test runs never share a target.
juce::File scratchTarget (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("corvala-download-" + juce::String (getpid()) + "-" + name + ".zip");
}

struct FailureCase
{
    const char* name;
    const char* path;
    const char* error;      // the status text; also what onStartError received, when it is a refusal at the start
    // True when the failure comes before any body arrives (a bad status or no connection), so
    // onStartError also gets the error text; false when the body breaks off or grows too large,
    // where only the final "KO" arrives.
    bool refusedAtStart;
};

// The NobodyListening path is already a full address and is used as it stands; the others are
// paths on the test server. The two huge cases depend on the 1 MiB limit the test sets below.
const FailureCase failureCases[] = {
    { "NotFound", "/bad/404", "ERROR: Server returned Status 404", true },
    { "ServerError", "/bad/500", "ERROR: Server returned Status 500", true },
    { "RedirectChain", "/bad/redirect/0", "ERROR: Server returned Status 302", true },
    { "NobodyListening", "http://127.0.0.1:9/archive.zip", "ERROR: Server is unreachable. Please try later.", true },
    { "ShortBody", "/bad/short", "ERROR: The transfer broke off.", false },
    { "StalledBody", "/bad/stall", "ERROR: The transfer broke off.", false },
    { "HugeBody", "/bad/huge", "ERROR: The answer is too large.", false },
    { "HugeBodyWithoutLength", "/bad/huge-unannounced", "ERROR: The answer is too large.", false },
};

class DownloadFailureTest : public ::testing::TestWithParam<FailureCase> {};
} // namespace

TEST_P (DownloadFailureTest, EndsWithAClearErrorAndLeavesNoFile)
{
    TestServer server;
    ASSERT_TRUE (server.isRunning());
    const auto& c = GetParam();
    const juce::String path (c.path);
    const auto target = scratchTarget (c.name);
    // An older file is put in place first, so the last check shows that a failure removes what is
    // there and does not merely fail to create it.
    target.replaceWithText ("an older partial download");

    Finish finish;
    auto downloader = makeDownloader (path.contains ("://") ? path : server.url (path), target, finish);
    downloader->stallTimeoutMs = 2000;   // the stalled body is given up after 2 s without data
    // 1 MiB keeps the huge endpoints quick to trip the size limit.
    downloader->maxArchiveBytes = 1024 * 1024;

    EXPECT_EQ (downloader->DoStartDownload(), "OK");
    // After the first result, 50 ms more pumping gives any late second callback time to arrive, so
    // the exact-array checks below would catch it.
    ASSERT_TRUE (pumpUntil ([&] { return ! finish.results.isEmpty(); }, 30000));
    pumpFor (50);

    EXPECT_EQ (finish.results, juce::StringArray ("KO"));
    EXPECT_EQ (finish.startErrors, c.refusedAtStart ? juce::StringArray (c.error) : juce::StringArray());
    EXPECT_EQ (downloader->getProgressLabel().getText(), "Aborted.");
    EXPECT_FALSE (target.exists());
}

INSTANTIATE_TEST_SUITE_P (Endpoints, DownloadFailureTest, ::testing::ValuesIn (failureCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Download, ArchiveArrivesWholeWithProgress)
{
    TestServer server;
    ASSERT_TRUE (server.isRunning());
    server.serveFile ("archive.zip", builtArchive());
    const auto target = scratchTarget ("whole");

    Finish finish;
    // The path is the product's archive address; the test expects the server to answer it with the
    // archive.zip served above, checked byte for byte at the end.
    auto downloader = makeDownloader (server.url ("/products/Corvala/files/ZanCorvalaDataFiles2025.zip"), target, finish);
    EXPECT_EQ (downloader->DoStartDownload(), "OK");
    ASSERT_TRUE (pumpUntil ([&] { return ! finish.results.isEmpty(); }, 60000));

    EXPECT_EQ (finish.results, juce::StringArray ("OK"));
    EXPECT_EQ (downloader->getProgressLabel().getText(), "File downloaded.");
    // Progress must reach exactly 1.0 once the whole file is in.
    EXPECT_DOUBLE_EQ (downloader->getProgressLabel().getProgress(), 1.0);
    EXPECT_TRUE (target.hasIdenticalContentTo (builtArchive()));
    target.deleteFile();
}

namespace
{
// Worked example: DrippingAtTwoHundredBytesPerSecond sends 1000 bytes over 5 s, about 40 bytes per
// 200 ms tick, so the idle count never reaches 15 even though the body is slow.
struct PaceCase
{
    const char* name;
    const char* prefix;     // before the archive's path on the server
    int bytes;              // the archive's size
    const char* seconds;    // the time its body is spread over, or nullptr
    bool completes;         // else it is abandoned as stalled
};

// The panel ticks every 200 ms and gives up after 15 ticks without a byte: three seconds.
const PaceCase paceCases[] = {
    { "AllAtOnce", "", 300 * 1024, nullptr, true },
    { "LargeAndSlow", "", 256 * 1024, "3", true },
    { "DrippingAtTwoHundredBytesPerSecond", "", 1000, "5", true },
    { "StalledAfterTenBytes", "/stall", 1000, nullptr, false },
};

class PacedDownloadTest : public ::testing::TestWithParam<PaceCase> {};
} // namespace

TEST_P (PacedDownloadTest, EveryByteCountsAsProgressAndOnlyAStallIsAbandoned)
{
    TestServer server;
    ASSERT_TRUE (server.isRunning());
    const auto& c = GetParam();
    juce::MemoryBlock archive ((size_t) c.bytes);
    juce::Random (c.bytes).fillBitsRandomly (archive.getData(), archive.getSize());
    server.root.getChildFile ("archive.zip").replaceWithData (archive.getData(), archive.getSize());
    // The ".seconds" file sets how long the server spreads the body over; without it the body goes
    // out at once.
    if (c.seconds != nullptr)
        server.serve ("archive.zip.seconds", c.seconds);
    const auto target = scratchTarget (c.name);

    Finish finish;
    auto downloader = makeDownloader (server.url (juce::String (c.prefix) + "/products/Corvala/files/ZanCorvalaDataFiles2025.zip"),
                                      target, finish);
    downloader->tickMilliseconds = 200;
    downloader->maxIdleTicks = 15;
    ASSERT_EQ (downloader->DoStartDownload(), "OK");

    juce::StringArray texts;
    // Each distinct label text seen while pumping is recorded; a completing case waits for one
    // result, a stalled one for two, since an abandoned download reports "ABORTED" and then "KO".
    ASSERT_TRUE (pumpUntil ([&] {
        texts.addIfNotAlreadyThere (downloader->getProgressLabel().getText());
        return finish.results.size() >= (c.completes ? 1 : 2);
    }, 60000));
    pumpFor (50);

    if (c.completes)
    {
        EXPECT_EQ (finish.results, juce::StringArray ("OK"));
        EXPECT_EQ (downloader->getProgressLabel().getText(), "File downloaded.");
        EXPECT_TRUE (target.existsAsFile());
        EXPECT_EQ (target.getSize(), (juce::int64) c.bytes);
        juce::MemoryBlock written;
        target.loadFileAsData (written);
        EXPECT_TRUE (written == archive);
        if (c.seconds != nullptr)
        {
            // Only a paced body is slow enough for a "Downloading... " label to be seen between
            // polls, so the check is limited to those cases.
            EXPECT_TRUE (texts.joinIntoString ("|").contains ("Downloading... ")) << texts.joinIntoString ("|");
        }
    }
    else
    {
        // The order matters: the stall abort is reported before the final failure.
        EXPECT_EQ (finish.results, juce::StringArray ({ "ABORTED", "KO" }));
        EXPECT_EQ (downloader->getProgressLabel().getText(), "Aborted.");
        EXPECT_FALSE (downloader->isDownloading());
        EXPECT_FALSE (target.exists());
    }
    downloader.reset();
    target.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Bodies, PacedDownloadTest, ::testing::ValuesIn (paceCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Download, DestroyedInMidTransferLeavesNoWorkerAndNoFile)
{
    TestServer server;
    ASSERT_TRUE (server.isRunning());
    // The count is compared with its value before the test rather than zero, since workers from
    // earlier tests may still be counted.
    const int workersBefore = ZanHttpTransfer::getNumRunningWorkers();

    for (const char* path : { "/bad/stall", "/bad/slow", "/bad/late/3" })
    {
        const auto target = scratchTarget ("destroyed");
        Finish finish;
        auto downloader = makeDownloader (server.url (path), target, finish);
        ASSERT_EQ (downloader->DoStartDownload(), "OK");
        // 400 ms lets each transfer get under way before its panel is destroyed.
        pumpFor (400);

        // When the panel is gone, so are its worker and the partial archive.
        downloader.reset();
        // Checked at once after reset, so destroying the panel must end its worker and remove the
        // partial file before it returns.
        EXPECT_EQ (ZanHttpTransfer::getNumRunningWorkers(), workersBefore) << path;
        EXPECT_FALSE (target.exists()) << path;
        pumpFor (200);
        // A further 200 ms of pumping shows that no callback from the destroyed panel is delivered
        // late.
        EXPECT_TRUE (finish.results.isEmpty()) << path;
    }
}

// Two panels fetch the same address at once into separate targets; both must finish "OK" with
// identical copies, so neither transfer disturbs the other.
TEST (Download, TwoAtOnceIntoTheirOwnFiles)
{
    TestServer server;
    ASSERT_TRUE (server.isRunning());
    server.serveFile ("archive.zip", builtArchive());
    const auto url = server.url ("/products/Corvala/files/ZanCorvalaDataFiles2025.zip");

    Finish first, second;
    auto a = makeDownloader (url, scratchTarget ("first"), first);
    auto b = makeDownloader (url, scratchTarget ("second"), second);
    ASSERT_EQ (a->DoStartDownload(), "OK");
    ASSERT_EQ (b->DoStartDownload(), "OK");
    ASSERT_TRUE (pumpUntil ([&] { return ! first.results.isEmpty() && ! second.results.isEmpty(); }, 60000));

    EXPECT_EQ (first.results, juce::StringArray ("OK"));
    EXPECT_EQ (second.results, juce::StringArray ("OK"));
    for (auto* d : { a.get(), b.get() })
    {
        EXPECT_TRUE (d->getTargetFile().hasIdenticalContentTo (builtArchive()));
        d->getTargetFile().deleteFile();
    }
}

TEST (Download, AddressThatIsNotTheWebIsRefusedAtTheStart)
{
    // Empty, file and ftp addresses are refused synchronously by DoStartDownload with the
    // unreachable text, no transfer starts and no target file is made.
    for (const char* address : { "", "file:///etc/passwd", "ftp://127.0.0.1/a.zip" })
    {
        Finish finish;
        const auto target = scratchTarget ("refused");
        auto downloader = makeDownloader (address, target, finish);
        EXPECT_EQ (downloader->DoStartDownload(), "ERROR: Server is unreachable. Please try later.") << address;
        EXPECT_FALSE (downloader->isDownloading());
        EXPECT_FALSE (target.exists());
    }
}
