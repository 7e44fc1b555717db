// The data-file download as a musician meets it, through the built plug-in in corvala-host with its editor open, in
// a fresh home against our test server: the offer, the progress, the unpacking, the three models sounding; the
// update offer; a server that is down; the host ending while the download stalls or drips. What is on screen is checked in the host's screenshots (kept in the build
// folder's demo/ folder), what is on disk in the scratch home.

#include "EditorSession.h"
#include "PluginParameters.h"
#include "online/OnlineTestSupport.h"
#include "support/RequireOrSkip.h"

#include <juce_graphics/juce_graphics.h>

#include <filesystem>
#include <functional>

using namespace HostTest;

namespace
{
namespace fs = std::filesystem;

const fs::path demoFolder = fs::path (hostExe).parent_path() / "demo";

/** A scratch home that goes away with the object. */
struct FreshHome
{
    FreshHome() : folder (makeScratchFolder ("online-end-to-end")) {}
    ~FreshHome()
    {
        std::error_code ignored;
        fs::remove_all (folder, ignored);
    }

    fs::path userData() const { return fs::path (folder) / ".config" / "Orvanta" / "Corvala"; }
    fs::path dataFolder() const { return userData() / "ZanCorvalaDataFiles2025"; }
    fs::path temporary() const { return fs::path (folder) / "tmp"; }

    const std::string folder;
};

/** Names in a folder (not below it); empty when the folder does not exist. */
std::vector<std::string> namesIn (const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator (folder, error))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

/** Files the download or the unpacking leaves while it runs: the per-instance archive and the staging folder. */
std::vector<std::string> halfWritten (const FreshHome& home)
{
    std::vector<std::string> found;
    for (const auto& name : namesIn (home.userData()))
        if (name.rfind ("TmpDataFile", 0) == 0 || name.rfind (".unpacking", 0) == 0)
            found.push_back (name);
    for (const auto& name : namesIn (home.temporary()))
        found.push_back ("tmp/" + name);
    return found;
}

std::string joined (const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}

/** The size of the archive being downloaded, or -1 when there is none. */
long long downloadingBytes (const FreshHome& home)
{
    for (const auto& name : namesIn (home.userData()))
        if (name.rfind ("TmpDataFile", 0) == 0)
        {
            std::error_code error;
            const auto size = fs::file_size (home.userData() / name, error);
            return error ? -1 : (long long) size;
        }
    return -1;
}

/** A screenshot the host saved. */
class Shot
{
public:
    explicit Shot (const fs::path& file) : image (juce::ImageFileFormat::loadFrom (juce::File (file.string()))) {}

    bool isValid() const { return image.isValid(); }

    /** The editor's dialog: 400 x 200 drawn at 1.25 times, in the middle of the window. */
    juce::Rectangle<int> dialogArea() const
    {
        return juce::Rectangle<int> (500, 250).withCentre ({ image.getWidth() / 2, image.getHeight() / 2 });
    }

    /** The download panel's progress bar: 800 x 60 in the middle of the window. */
    juce::Rectangle<int> progressArea() const
    {
        return juce::Rectangle<int> (800, 60).withCentre ({ image.getWidth() / 2, image.getHeight() / 2 });
    }

    /** The share of the pixels of area within `tolerance` of colour in each channel. The editor's own panels are
        only a few steps from the dialog's dark body, so the default is tight. */
    double shareNear (juce::Rectangle<int> area, juce::Colour colour, int tolerance = 3) const
    {
        area = area.getIntersection (image.getBounds());
        int near = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                near += std::abs (p.getRed() - colour.getRed()) <= tolerance
                        && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                        && std::abs (p.getBlue() - colour.getBlue()) <= tolerance;
            }
        return area.isEmpty() ? 0.0 : (double) near / (double) area.getWidth() / (double) area.getHeight();
    }

    /** The dialog's title bar (its right part, where no title text reaches), and its body below the text. */
    juce::Rectangle<int> titleBar() const { return dialogArea().withTrimmedLeft (320).withTrimmedRight (20).withY (dialogArea().getY() + 10).withHeight (20); }
    juce::Rectangle<int> dialogBody() const { return dialogArea().withTrimmedTop (45).withTrimmedBottom (10).reduced (10, 0); }

    juce::Image image;
};

const juce::Colour dialogTitleColour (0xffa0a0a0);
// The dialog's colours as they reach the screen (nearly opaque over the editor).
const juce::Colour dialogColour (0xff1a1111);
const juce::Colour errorDialogColour (0xffbc2020);

/** Saves a screenshot of the editor into the demo folder, after the fades have ended. */
Shot screenshot (EditorSession& editor, const std::string& name)
{
    const auto file = demoFolder / name;
    EXPECT_EQ (editor.ask ("screenshot " + file.string(), "saved").rfind ("saved", 0), 0u) << name;
    return Shot (file);
}

/** Screenshots taken until one shows what `shows` looks for (the last one after timeoutMs). */
Shot screenshotShowing (EditorSession& editor, const std::string& name, const std::function<bool (const Shot&)>& shows,
                        int timeoutMs = 30000)
{
    auto shot = screenshot (editor, name);
    for (int waited = 0; waited < timeoutMs && shot.isValid() && ! shows (shot); waited += 250)
    {
        editor.ask ("wait 250", "waited");
        shot = screenshot (editor, name);
    }
    return shot;
}

bool showsDialog (const Shot& shot) { return shot.shareNear (shot.dialogBody(), dialogColour) > 0.5; }

/** The download panel's bar is drawn (light blue over the dark panel) at its start. */
bool showsProgress (const Shot& shot)
{
    const auto bar = shot.progressArea();
    const auto start = shot.image.getPixelAt (bar.getX() + 4, bar.getCentreY());
    return start.getBlue() > start.getRed() + 20 && start.getBlue() > 60;
}

juce::Colour middleOf (const Shot& shot) { return shot.image.getPixelAt (shot.image.getWidth() / 2, shot.image.getHeight() / 2); }
bool showsErrorDialog (const Shot& shot) { return shot.shareNear (shot.dialogBody(), errorDialogColour) > 0.5; }

/** Clicks a button of the dialog, given in the dialog's own 400 x 200 units. */
void clickInDialog (EditorSession& editor, const Shot& shot, int x, int y)
{
    const auto area = shot.dialogArea();
    editor.click (area.getX() + x * 5 / 4, area.getY() + y * 5 / 4);
}

// The dialog's OK button (OK and Cancel dialogs, and the single OK of a message), in its own units.
constexpr int okX = 100, okY = 175, singleOkX = 200;

bool waitUntil (const std::function<bool()>& done, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100)
    {
        if (done())
            return true;
        juce::Thread::sleep (100);
    }
    return done();
}

/** Waits for done() for as long as marker() keeps changing: a download on a busy machine (a whole test run under a
    sanitizer) may take long, and only one that stops moving for stallMs has failed. */
bool waitWhileMoving (const std::function<bool()>& done, const std::function<long long()>& marker, int stallMs)
{
    auto last = marker();
    for (int still = 0; still < stallMs; still += 100)
    {
        if (done())
            return true;
        juce::Thread::sleep (100);
        if (const auto now = marker(); now != last)
        {
            last = now;
            still = 0;
        }
    }
    return done();
}

/** Waits for the host process to end; its exit status, 128 + the signal when a signal ended it, or -1 when it
    had not ended within timeoutMs (it is then killed: the bound only turns a hang into a failure). */
int waitForExit (pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 50)
    {
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        juce::Thread::sleep (50);
    }
    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
    return -1;
}

/** Answers OK to each download dialog as it shows (the offer, then the confirmation), as a user does, until
    started() holds; false when it never does. A click the editor has not handled yet when the next screenshot is
    taken only means the same dialog is answered twice, the second click reaching the one that replaced it. */
bool answerDialogsUntil (EditorSession& editor, const std::string& shotName, const std::function<bool (const Shot&)>& started,
                         int timeoutMs = 60000)
{
    for (int waited = 0; waited < timeoutMs; waited += 300)
    {
        const auto shot = screenshot (editor, shotName);
        if (started (shot))
            return true;
        if (showsDialog (shot))
            clickInDialog (editor, shot, okX, okY);
    }
    return false;
}

/** How many times the server was asked for the data version. */
int versionRequests (const OnlineTest::TestServer& server)
{
    int count = 0;
    for (const auto& path : server.requests())
        count += path.endsWith ("CorvalaDataVers.txt") ? 1 : 0;
    return count;
}

/** The loudest output of a note, asked until the loader thread has the model ready. */
float soundingPeak (EditorSession& editor)
{
    float peak = 0.0f;
    for (int attempt = 0; attempt < 240 && peak < 0.01f; ++attempt)
    {
        peak = numberAfter (editor.ask ("render 60 100", "peak"), 1);
        if (peak < 0.01f)
            editor.ask ("wait 250", "waited");
    }
    return peak;
}

class OnlineEndToEndWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CORVALA_REQUIRE_OR_SKIP (haveXdotool(), "xdotool is not installed (the Makefile installs it)");
        ASSERT_TRUE (OnlineTest::builtArchive().existsAsFile()) << "the build made no data archive (zip missing?)";
        std::error_code ignored;
        fs::create_directories (demoFolder, ignored);
    }
};
} // namespace

TEST_F (OnlineEndToEndWindow, MissingDataIsOfferedDownloadedWithProgressUnpackedAndPlaysThenAnUpdateIsOffered)
{
    FreshHome home;
    OnlineTest::TestServer server;
    ASSERT_TRUE (server.isRunning());
    server.serveFile ("archive.zip", OnlineTest::builtArchive());
    server.serve ("archive.zip.seconds", "6");   // slow enough to watch the progress
    const auto localVersion = OnlineTest::builtDataFolder().getChildFile ("CorvalaDataVers.txt").loadFileAsString();
    server.serve ("version.txt", localVersion);

    {
        EditorSession editor (home.folder, server.base().toStdString());
        ASSERT_FALSE (editor.window.empty()) << "the host did not open the editor";

        // No data files: the editor offers the download.
        const auto offer = screenshotShowing (editor, "online-offer.png", showsDialog);
        ASSERT_TRUE (offer.isValid());
        EXPECT_GT (offer.shareNear (offer.titleBar(), dialogTitleColour), 0.9) << "no dialog title bar";
        ASSERT_TRUE (showsDialog (offer)) << "no dialog on screen";
        EXPECT_FALSE (fs::exists (home.dataFolder()));

        // Its OK asks to confirm a download from the Internet, whose OK starts it.
        ASSERT_TRUE (answerDialogsUntil (editor, "online-confirm.png", [&] (const Shot&) { return downloadingBytes (home) > 0; }))
            << "the download did not start";

        // The progress shows while the archive arrives: the bar is drawn at its start and not yet at its end.
        const auto progress = screenshotShowing (editor, "online-progress.png", showsProgress);
        const auto partial = downloadingBytes (home);
        const auto whole = (long long) OnlineTest::builtArchive().getSize();
        EXPECT_GT (partial, 0);
        EXPECT_LT (partial, whole) << "the download was over before the progress could be seen";
        EXPECT_TRUE (showsProgress (progress)) << "no progress bar drawn at its start";
        const auto bar = progress.progressArea();
        const auto start = progress.image.getPixelAt (bar.getX() + 4, bar.getCentreY());
        const auto end = progress.image.getPixelAt (bar.getRight() - 4, bar.getCentreY());
        EXPECT_LT ((int) end.getBlue(), (int) start.getBlue() - 30) << "the bar is full before the end";
        EXPECT_FALSE (fs::exists (home.dataFolder() / "CorvalaDataVers.txt"));

        // The archive is unpacked: the three data files and the version text, nothing else, nothing left over.
        ASSERT_TRUE (waitWhileMoving ([&] { return fs::exists (home.dataFolder() / "CorvalaDataVers.txt"); },
                                      [&] { return downloadingBytes (home); }, 60000))
            << "the data files were not installed";
        ASSERT_TRUE (waitUntil ([&] { return halfWritten (home).empty(); }, 30000)) << joined (halfWritten (home));
        EXPECT_EQ (namesIn (home.dataFolder()),
                   (std::vector<std::string> { "CorvalaDataVers.txt", "ZanCorvala2025_Type1.bin",
                                               "ZanCorvala2025_Type2.bin", "ZanCorvala2025_Type5.bin" }));
        for (const auto& name : namesIn (home.dataFolder()))
            EXPECT_EQ (fs::file_size (home.dataFolder() / name),
                       (std::uintmax_t) OnlineTest::builtDataFolder().getChildFile (name).getSize()) << name;

        // The panel goes (once the engine has been rebuilt); the editor is there again, without a dialog.
        const auto dimmed = middleOf (progress);
        // A frame caught while the panel is still being taken down shows part of it: wait for the whole change.
        const auto installed = screenshotShowing (editor, "online-installed.png", [&] (const Shot& shot) {
            return middleOf (shot) != dimmed && shot.shareNear (shot.dialogBody(), dialogColour) < 0.1;
        });
        EXPECT_LT (installed.shareNear (installed.dialogBody(), dialogColour), 0.1) << "a dialog is still open";
        EXPECT_NE (middleOf (installed).getARGB(), dimmed.getARGB()) << "the download panel still covers the editor";

        // Each of the three models loads and sounds.
        const int type = PluginProject::getParameterIndexFromID ("cmb_PianoType");
        std::vector<float> peaks;
        for (const char* value : { "0", "0.5", "1" })
        {
            ASSERT_FALSE (editor.ask ("set " + std::to_string (type) + " " + value, "set ").empty());
            peaks.push_back (soundingPeak (editor));
            EXPECT_GT (peaks.back(), 0.01f) << "piano type " << value << " is silent";
        }
        EXPECT_TRUE (peaks[0] != peaks[1] && peaks[1] != peaks[2] && peaks[0] != peaks[2])
            << "the piano type did not change the sound: " << peaks[0] << " " << peaks[1] << " " << peaks[2];

        editor.send ("quit");
        EXPECT_FALSE (editor.waitFor ("xerrors").empty()) << "the host did not close the editor cleanly";
        editor.pid = -1;
    }

    // The same version on the server: the editor asks for it and opens no dialog. Nothing on the screen tells when
    // the editor has read the answer, so once the server has sent it the editor is watched a while longer for a
    // dialog that must not come.
    {
        const int asked = versionRequests (server);
        EditorSession editor (home.folder, server.base().toStdString());
        ASSERT_FALSE (editor.window.empty());
        ASSERT_TRUE (waitUntil ([&] { return versionRequests (server) > asked; }, 60000))
            << "the editor did not ask for the data version";
        const auto current = screenshotShowing (editor, "online-current.png", showsDialog, 2500);
        EXPECT_LT (current.shareNear (current.dialogBody(), dialogColour), 0.1) << "an update was offered for the same version";
    }

    // A newer version on the server: the next opening offers the update.
    server.serve ("version.txt", localVersion.trim() + ".1\n");
    {
        EditorSession editor (home.folder, server.base().toStdString());
        ASSERT_FALSE (editor.window.empty());
        const auto update = screenshotShowing (editor, "online-update.png", showsDialog);
        EXPECT_GT (update.shareNear (update.titleBar(), dialogTitleColour), 0.9) << "no update offered";
        EXPECT_TRUE (showsDialog (update)) << "no update offered";
    }
}

TEST_F (OnlineEndToEndWindow, ServerDownGivesAClearMessageTheInstrumentKeepsWorkingAndNothingIsHalfWritten)
{
    FreshHome home;
    EditorSession editor (home.folder, OnlineTest::closedPortAddress().upToLastOccurrenceOf ("/", false, false).toStdString());
    ASSERT_FALSE (editor.window.empty()) << "the host did not open the editor";

    // OK on the offer and on the confirmation: a red message with one OK.
    ASSERT_TRUE (answerDialogsUntil (editor, "online-offline.png", showsErrorDialog)) << "no error message on screen";
    const auto down = screenshot (editor, "online-server-down.png");
    ASSERT_TRUE (showsErrorDialog (down)) << "no error message on screen";
    EXPECT_TRUE (halfWritten (home).empty()) << joined (halfWritten (home));
    EXPECT_FALSE (fs::exists (home.dataFolder()));

    // The plug-in plays on (silent without its data) and the editor still answers the mouse.
    EXPECT_FALSE (editor.ask ("render 60 100", "peak").empty());
    clickInDialog (editor, down, singleOkX, okY);
    const auto after = screenshotShowing (editor, "online-server-down-closed.png", [] (const Shot& shot)
    {
        return shot.shareNear (shot.dialogBody(), errorDialogColour) < 0.1;
    });
    EXPECT_LT (after.shareNear (after.dialogBody(), errorDialogColour), 0.1) << "the message did not close";

    const int volume = PluginProject::getParameterIndexFromID ("sld_Volume");
    const float volumeBefore = editor.param (volume);
    EXPECT_TRUE (editor.dragUntil (200, 154, 200, 110, [&] { return editor.param (volume) > volumeBefore; }))
        << "the volume knob did not answer";

    editor.send ("quit");
    EXPECT_FALSE (editor.waitFor ("xerrors").empty()) << "the host did not close the editor cleanly";
    editor.pid = -1;
    EXPECT_TRUE (halfWritten (home).empty()) << joined (halfWritten (home));
    EXPECT_FALSE (fs::exists (home.dataFolder()));
}

TEST_F (OnlineEndToEndWindow, HostEndingWhileTheDownloadStallsOrDripsExitsCleanlyAndLeavesNothing)
{
    OnlineTest::TestServer server;
    ASSERT_TRUE (server.isRunning());
    server.serveFile ("archive.zip", OnlineTest::builtArchive());

    // Stalled: the archive's first bytes, then nothing (the notification feed stalls as well). Dripping: the whole
    // archive spread over a minute. The host either closes the editor and the plug-in and then exits ("quit"), or
    // exits with both still open ("exit").
#if defined(__SANITIZE_THREAD__)
    // The thread checker reports an unordered access whether or not it happens to strike, so each of the four ways
    // once shows what five times each shows elsewhere; under it every run takes several times as long.
    constexpr int runs = 4;
#else
    constexpr int runs = 20;
#endif
    for (int run = 0; run < runs; ++run)
    {
        const std::string prefix = run % 2 == 0 ? "/stall" : "/drip/60";
        const std::string ending = run / 2 % 2 == 0 ? "quit" : "exit";
        const auto how = ending + " while the download goes through " + prefix;

        FreshHome home;
        const std::string threadCheck = std::getenv ("TSAN_OPTIONS") != nullptr ? std::getenv ("TSAN_OPTIONS") : "";
        if (ending == "exit")
            setenv ("TSAN_OPTIONS", threadCheckOptionsForExitWithPluginOpen().c_str(), 1);
        EditorSession editor (home.folder, server.base().toStdString() + prefix);
        setenv ("TSAN_OPTIONS", threadCheck.c_str(), 1);
        ASSERT_FALSE (editor.window.empty()) << "the host did not open the editor";
        ASSERT_TRUE (answerDialogsUntil (editor, "online-exit.png", [&] (const Shot&) { return downloadingBytes (home) >= 0; }))
            << how << ": the download did not start";

        editor.send (ending);
        EXPECT_EQ (waitForExit (editor.pid, 60000), 0) << how;
        editor.pid = -1;

        EXPECT_TRUE (halfWritten (home).empty()) << how << ": " << joined (halfWritten (home));
        for (const char* log : { "CrashLog.txt", "CrashLog.txt.writing" })
            EXPECT_FALSE (fs::exists (home.userData() / log)) << how << ": " << log;
    }
}
