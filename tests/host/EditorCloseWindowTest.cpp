// The host closes the editor, and quits, while a dialog, a prompt, a value bubble, a list or the about screen is
// open. When effEditClose returns the editor must be gone (the host destroys the window it lived in straight
// after, as hosts do), and the host must end cleanly, without a crash log.

#include "EditorSession.h"
#include "support/RequireOrSkip.h"

#include <filesystem>
#include <functional>
#include <sys/wait.h>

using namespace HostTest;

namespace
{
/** One kind of thing open in the editor: how a user opens it and a point of the window that shows it. */
struct OpenThing
{
    const char* name;
    bool pianoModelsInstalled;  // without them the editor offers the download at every opening
    std::function<void (EditorSession&)> open;
    int x, y;
    std::function<bool (uint32_t)> shows;
    std::function<void (EditorSession&)> keepShowing {}; // done again while waiting for it to show
};

int red (uint32_t c) { return (int) (c >> 16) & 0xff; }
int green (uint32_t c) { return (int) (c >> 8) & 0xff; }
int blue (uint32_t c) { return (int) c & 0xff; }

bool isDialogTitleBar (uint32_t c) { return c == dialogTitleBar; }
bool isErrorRed (uint32_t c) { return red (c) > 0x90 && green (c) < 0x40 && blue (c) < 0x40; }

void click (EditorSession& editor, int x, int y)
{
    editor.xdotool (editor.pointTo (x, y) + " click 1");
}

bool isListBackground (uint32_t c) { return c == listBackground; }
bool isAboutScreenGround (uint32_t c) { return c == aboutScreenGround; }

/** Opens a thing by a click at (clickX, clickY), made again should a loaded machine lose it (the colour at (x, y)
    tells when it shows). */
std::function<void (EditorSession&)> openByClick (int clickX, int clickY, int x, int y, bool (*shows) (uint32_t))
{
    return [=] (EditorSession& e) { e.clickUntilShown (clickX, clickY, x, y, shows); };
}

/** Clicks OK on the download offer or its confirmation when one of them shows, and lets the editor handle it. */
void answerDownloadDialog (EditorSession& editor)
{
    const long titleBar = editor.pixel (700, 150), body = editor.pixel (300, 300);
    if (titleBar < 0 || body < 0 || ! isDialogTitleBar ((uint32_t) titleBar) || isErrorRed ((uint32_t) body))
        return;
    click (editor, 387, 349);
    editor.send ("wait 300");
    editor.waitFor ("waited");
}

const std::vector<OpenThing>& openThings()
{
    static const std::vector<OpenThing> things {
        // Offered at every opening while the piano models are missing.
        { "the download offer", false, [] (EditorSession&) {}, 700, 150, isDialogTitleBar },
        // OK on the offer and OK on the confirmation, each answered once it shows, as a user does: with no server
        // the download fails at once. The two share their OK button; the error's single OK lies elsewhere, so a
        // click meant for the confirmation that arrives once the error shows lands on the error's body.
        { "the download error", false,
          [] (EditorSession& e)
          {
              ASSERT_TRUE (e.waitUntilShown (700, 150, isDialogTitleBar));
              answerDownloadDialog (e);
          },
          300, 300, isErrorRed, answerDownloadDialog },
        // The program name prompt of the + button.
        { "a text entry", true, openByClick (473, 36, 10, 500, isPromptBackdrop), 10, 500, isPromptBackdrop },
        // A press on the volume knob shows its value above it for a second; while the test waits for the bubble,
        // each further press shows it anew.
        { "a value bubble", true, [] (EditorSession& e) { click (e, 200, 154); }, 195, 104,
          [] (uint32_t c) { return c == valueBubbleFace; }, [] (EditorSession& e) { click (e, 200, 154); } },
        { "the program list", true, openByClick (250, 36, 380, 300, isListBackground), 380, 300, isListBackground },
        // The logo opens the about screen.
        { "the about screen", true, openByClick (943, 40, 10, 500, isAboutScreenGround), 10, 500, isAboutScreenGround },
    };
    return things;
}

bool crashLogIn (const std::string& home)
{
    const auto userData = std::filesystem::path (home) / ".config" / "Orvanta" / "Corvala";
    return std::filesystem::exists (userData / "CrashLog.txt") || std::filesystem::exists (userData / "CrashLog.txt.writing");
}
} // namespace

TEST (EditorCloseWindow, TheEditorGoesAtOnceWhateverIsOpenAndTheHostQuitsCleanly)
{
    CORVALA_REQUIRE_OR_SKIP (haveXdotool(), "xdotool is not installed (the Makefile installs it)");
#if defined(__SANITIZE_THREAD__)
    // The thread checker reports an unordered access whether or not it happens to strike, so a few rounds show what
    // many rounds show elsewhere; and under it each opening takes several times as long.
    constexpr int closings = 6;
#else
    constexpr int closings = 20;
#endif

    for (const auto& thing : openThings())
    {
        SCOPED_TRACE (thing.name);
        const auto home = thing.pianoModelsInstalled ? makeHomeWithPianoModels ("editor-close")
                                                     : makeScratchFolder ("editor-close");
        EditorSession editor (home);
        ASSERT_FALSE (editor.window.empty()) << "the host did not open the editor";

        for (int round = 1; round <= closings; ++round)
        {
            if (round > 1)
            {
                ASSERT_TRUE (editor.reopenEditor()) << "round " << round;
            }

            // The host's new window is black until the editor has drawn itself into it.
            ASSERT_TRUE (editor.waitUntilShown (5, 5, [] (uint32_t c) { return c != 0; })) << "round " << round;
            thing.open (editor);
            bool shown = false;
            for (int attempt = 0; attempt < 1000 && ! shown; ++attempt)
            {
                shown = editor.waitUntilShown (thing.x, thing.y, thing.shows, 1);
                if (! shown && thing.keepShowing)
                    thing.keepShowing (editor);
            }
            ASSERT_TRUE (shown) << "not shown in round " << round;

            // The last closing is the host quitting with it open.
            if (round < closings)
            {
                ASSERT_EQ (editor.closeEditor(), "closed 0") << "the editor outlived effEditClose in round " << round;
            }
            else
            {
                const int status = editor.quit();
                EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the host ended with status " << status;
            }

        }

        EXPECT_FALSE (crashLogIn (home));
        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }
}
