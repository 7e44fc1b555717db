// Clicks played into the editor with xdotool, as a user's: a click on a list reaches the list and nothing beneath
// it, also while the list is still unrolling; a click on a value bubble opens typed entry, whose value reaches the
// host; a press held still for a second acts like a quick one, and a press dragged off a button, a switch, the
// program-name box or the program menu before it is let go does nothing; a click anywhere on a list's row, the check
// mark's column included, picks that row.

#include "EditorSession.h"
#include "PluginParameters.h"
#include "support/RequireOrSkip.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <filesystem>
#include <functional>

using namespace HostTest;

namespace
{
/** A global option as the plug-in saved it in the home's options file; empty when it is not there. */
juce::String savedOption (const std::string& home, const juce::String& key)
{
    const auto xml = juce::XmlDocument::parse (juce::File (home).getChildFile (".config/Orvanta/Corvala/Corvala.globals"));
    if (xml != nullptr)
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");
    return {};
}

/** The number of programs in the home's program bank file; -1 when there is none. */
int savedProgramCount (const std::string& home)
{
    const auto xml = juce::XmlDocument::parse (juce::File (home).getChildFile (".config/Orvanta/Corvala/Corvala.programs"));
    if (xml == nullptr)
        return -1;
    int count = 0;
    for (auto* program : xml->getChildWithTagNameIterator ("Program"))
        count += program != nullptr ? 1 : 0;
    return count;
}
} // namespace

TEST (EditorClicksWindow, AClickOnTheTuningListPicksARowAndNeverTheSwitchBeneath)
{
    CORVALA_REQUIRE_OR_SKIP (haveXdotool(), "xdotool is not installed (the Makefile installs it)");

    // The settings page: the master-tuning box at (26, 128, 298 x 32) opens its list of rows 24 high below
    // itself; open, the list covers the PROGRAM CHANGE switch at (26, 306, 140 x 28) with the 443 Hz row.
    for (const bool waitForTheList : { false, true })
    {
        SCOPED_TRACE (waitForTheList ? "the list open" : "the list unrolling");
        const auto home = makeHomeWithPianoModels ("editor-clicks");
        {
            EditorSession editor (home);
            ASSERT_FALSE (editor.window.empty()) << "the host did not open the editor";
            const auto at = [&] (int x, int y) { return editor.pointTo (x, y); };
            const auto isList = [] (uint32_t c) { return c == listBackground; };

            // The cog opens the settings page.
            ASSERT_TRUE (editor.clickUntilShown (790, 36, 250, 150, isList)) << "no settings page";

            // Unrolling, the list takes 150 ms to reach the switch; the second click comes at once after the first,
            // so the editor usually handles both before the list has grown.
            if (waitForTheList)
            {
                editor.xdotool (at (150, 144) + " click 1");
                ASSERT_TRUE (editor.waitUntilShown (300, 420, isList)) << "the list did not open";
                // The pick closes the list: wait for that before quitting, or a loaded host may quit before the
                // press reaches it. A press the editor never saw is played again on the list, still open.
                EXPECT_TRUE (editor.clickUntilShown (100, 316, 300, 420, [&] (uint32_t c) { return ! isList (c); }))
                    << "the list stayed open after a click on a row";
            }
            else
            {
                editor.xdotool (at (150, 144) + " click 1" + at (100, 316) + " click 1");

                // The pick is seen when the options file, saved a few seconds after a change, holds it: the list
                // may open and close between two looks at the screen. On a heavily loaded machine the second press
                // now and then never reaches any of the editor's components (a listener on the whole desktop sees
                // nothing), so the list stays open with nothing picked. The click is then played once more, on
                // the open list: what must never happen either way is the switch beneath answering.
                const auto picked = [&] { return savedOption (home, "GlobalTuning") == "14"; };
                if (! editor.waitUntil (picked) && editor.pixel (300, 420) == (long) listBackground)
                {
                    EXPECT_TRUE (editor.clickUntilShown (100, 316, 300, 420, [&] (uint32_t c) { return ! isList (c); }))
                        << "the list stayed open after a click on a row";
                }
            }

            editor.ask ("program", "program");
            const int status = editor.quit();
            EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
        }

        EXPECT_EQ (savedOption (home, "GlobalTuning"), "14") << "443 Hz is the fourteenth row";
        EXPECT_NE (savedOption (home, "ReceiveMidiPC"), "0") << "the click reached the switch beneath the list";
        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }
}

TEST (EditorClicksWindow, AClickOnTheValueBubbleOpensTypedEntryForItsKnob)
{
    CORVALA_REQUIRE_OR_SKIP (haveXdotool(), "xdotool is not installed (the Makefile installs it)");

    const auto home = makeHomeWithPianoModels ("editor-clicks");
    EditorSession editor (home);
    ASSERT_FALSE (editor.window.empty()) << "the host did not open the editor";
    const auto at = [&] (int x, int y) { return editor.pointTo (x, y); };

    // A press on the volume knob shows its value for a second in a bubble above it; a click on the bubble opens
    // typed entry. Should a busy machine let the bubble go before the second click, the pair is played again.
    // Typing waits for the entry box to take the keyboard focus.
    bool prompted = false;
    for (int attempt = 0; attempt < 5 && ! prompted; ++attempt)
    {
        editor.xdotool (at (200, 154) + " click 1 sleep 0.2" + at (214, 97) + " click 1");
        prompted = editor.waitUntilEntryTakesTyping (199, 70, 250);
    }
    ASSERT_TRUE (prompted) << "no typed entry after a click on the bubble";

    editor.xdotool ("type --delay 60 0.5");
    editor.xdotool ("key Return");
    const int volume = PluginProject::getParameterIndexFromID ("sld_Volume");
    EXPECT_TRUE (editor.waitUntilParam (volume, [] (float v) { return std::abs (v - 0.5f) < 1e-4f; }))
        << "the typed value did not reach the host: " << editor.param (volume);
    const auto volumes = editor.automatedValues (volume);
    ASSERT_FALSE (volumes.empty());
    EXPECT_NEAR (volumes.back(), 0.5f, 1e-4);

    EXPECT_EQ (editor.quit(), 0);
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
}

TEST (EditorClicksWindow, APressHeldStillActsAndAPressDraggedOffDoesNothing)
{
    CORVALA_REQUIRE_OR_SKIP (haveXdotool(), "xdotool is not installed (the Makefile installs it)");

    const auto home = makeHomeWithPianoModels ("editor-clicks");
    {
        EditorSession editor (home);
        ASSERT_FALSE (editor.window.empty()) << "the host did not open the editor";
        const auto at = [&] (int x, int y) { return editor.pointTo (x, y); };
        const auto isList = [] (uint32_t c) { return c == listBackground; };
        const auto isDialog = [] (uint32_t c) { return c == dialogTitleBar; };
        const int tremoloOn = PluginProject::getParameterIndexFromID ("btn_TremoloToggle");
        const int tremoloType = PluginProject::getParameterIndexFromID ("btn_TremoloType");
        const auto param = [&] (int index) { return numberAfter (editor.ask ("param " + std::to_string (index), "param "), 2); };

        // A press that leaves a control before it is let go is taken back: the next-program arrow (428, 36), the
        // tremolo's on/off switch (612, 210, 56 x 16) let go beside it, its tremolo/auto-pan switch (526, 236,
        // 140 x 26) let go below the window, the settings cog (790, 36).
        ASSERT_EQ (editor.ask ("program", "program"), "program 0");
        const float onBefore = param (tremoloOn), typeBefore = param (tremoloType);
        editor.drag (428, 36, 428, 100);
        editor.drag (640, 218, 640, 300);
        editor.drag (596, 249, 596, 700);
        editor.drag (790, 36, 860, 120);
        ASSERT_TRUE (editor.waitUntilInputHandled()) << "the editor did not answer a click on a knob";
        EXPECT_EQ (editor.ask ("program", "program"), "program 0") << "the arrow acted after the press left it";
        EXPECT_EQ (param (tremoloOn), onBefore) << "the switch flipped after the press left it";
        EXPECT_EQ (param (tremoloType), typeBefore) << "the switch flipped on a release outside the window";
        EXPECT_NE (editor.pixel (250, 150), (long) listBackground) << "the cog opened the settings after the press left it";
        EXPECT_TRUE (editor.automatedValues (tremoloOn).empty());
        EXPECT_TRUE (editor.automatedValues (tremoloType).empty());

        // Held still for a second, each press acts. A loaded machine now and then loses a press before the editor
        // sees it; a press is then held once more (a press that is seen but ignored fails both times).
        const auto holdUntil = [&] (int x, int y, const std::function<bool()>& acted)
        {
            editor.holdStill (x, y, 1.0);
            if (! acted())
                editor.holdStill (x, y, 1.0);
            return acted();
        };

        // The next program may bring another piano model, which a loaded machine takes a while over: a press is only
        // held again once the first has had five seconds to land, so that one press never counts twice.
        const auto programMoved = [&]
        {
            for (int attempt = 0; attempt < 50; ++attempt)
            {
                if (editor.ask ("program", "program") != "program 0")
                    return true;
                editor.ask ("wait 100", "waited");
            }
            return false;
        };
        EXPECT_TRUE (holdUntil (428, 36, programMoved)) << "a slow press on the next-program arrow did nothing";
        EXPECT_EQ (editor.ask ("program", "program"), "program 1") << "one press moved more than one program";

        // Delete Program from the program menu, then OK held still: the question is answered.
        const int programs = savedProgramCount (home);
        ASSERT_GT (programs, 1);
        editor.xdotool (at (32, 36) + " click 1");
        ASSERT_TRUE (editor.waitUntilShown (225, 150, isList)) << "the program menu did not open";
        editor.xdotool (at (120, 99) + " click 1");
        ASSERT_TRUE (editor.waitUntilShown (700, 150, isDialog)) << "no question after Delete Program";
        // A press is held again only once the first has had a few seconds of the editor running to act.
        const auto dialogGone = [&] { return editor.waitUntilShown (700, 150, [] (uint32_t c) { return c != dialogTitleBar; }, 250); };
        EXPECT_TRUE (holdUntil (387, 349, dialogGone)) << "a slow press on the dialog's OK did nothing";
        EXPECT_TRUE (editor.waitUntil ([&] { return savedProgramCount (home) == programs - 1; }))
            << "OK did not delete the program: " << savedProgramCount (home) << " of " << programs << " left";

        EXPECT_TRUE (holdUntil (790, 36, [&] { return editor.waitUntilShown (250, 150, isList, 250); }))
            << "a slow press on the settings cog did nothing";

        EXPECT_EQ (editor.quit(), 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
}

TEST (EditorClicksWindow, TheProgramBoxAndTheProgramMenuOpenOnAClickNotOnAPressDraggedOff)
{
    CORVALA_REQUIRE_OR_SKIP (haveXdotool(), "xdotool is not installed (the Makefile installs it)");

    const auto home = makeHomeWithPianoModels ("editor-clicks");
    {
        EditorSession editor (home);
        ASSERT_FALSE (editor.window.empty()) << "the host did not open the editor";
        const auto isList = [] (uint32_t c) { return c == listBackground; };
        const auto isNotList = [] (uint32_t c) { return c != listBackground; };

        // Each opens its list below itself. The probe is a point of the list's fourth row, right of its text (the
        // menu's is a separator line's row, where no row is lit under the pointer), where the closed editor shows
        // something else; no drag below ends on that row. The last row's point shows once the list has unrolled.
        struct Opener { const char* what; int x, y, probeX, probeY, lastRowX, lastRowY; };
        const Opener openers[] = {
            { "the program menu's button (14, 18, 36 x 36; rows 30 high from y 54)", 32, 36, 225, 150, 225, 225 },
            { "the program-name box (102, 18, 300 x 36; rows 28 high from y 54)", 250, 36, 380, 150, 380, 384 },
        };
        // Where a press on it is taken to before it is let go: 60 to 250 pixels away, along and across.
        struct Away { int dx, dy; };
        const Away aways[] = { { 60, 0 }, { 0, 60 }, { 90, 90 }, { 250, 0 }, { 0, 250 }, { 170, 180 } };

        for (const auto& opener : openers)
        {
            SCOPED_TRACE (opener.what);
            for (const auto& away : aways)
            {
                editor.drag (opener.x, opener.y, opener.x + away.dx, opener.y + away.dy);
                ASSERT_TRUE (editor.waitUntilInputHandled()) << "the editor did not answer a click on a knob";
                EXPECT_NE (editor.pixel (opener.probeX, opener.probeY), (long) listBackground)
                    << "the list opened after a press dragged " << away.dx << ", " << away.dy << " away";
            }

            // A plain click still opens it, and a click on it again closes it.
            ASSERT_TRUE (editor.clickUntilShown (opener.x, opener.y, opener.probeX, opener.probeY, isList))
                << "a click did not open the list";
            ASSERT_TRUE (editor.waitUntilShown (opener.lastRowX, opener.lastRowY, isList)) << "the list did not unroll";
            ASSERT_TRUE (editor.clickUntilShown (opener.x, opener.y, opener.probeX, opener.probeY, isNotList))
                << "a second click did not close the list";
        }

        EXPECT_EQ (editor.ask ("program", "program"), "program 0") << "a drag off the box picked a program";
        EXPECT_EQ (editor.quit(), 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
}

TEST (EditorClicksWindow, AClickInTheCheckMarksColumnOfAListRowPicksThatRow)
{
    CORVALA_REQUIRE_OR_SKIP (haveXdotool(), "xdotool is not installed (the Makefile installs it)");

    const auto home = makeHomeWithPianoModels ("editor-clicks");
    {
        EditorSession editor (home);
        ASSERT_FALSE (editor.window.empty()) << "the host did not open the editor";
        const auto isList = [] (uint32_t c) { return c == listBackground; };
        const auto isNotList = [] (uint32_t c) { return c != listBackground; };
        const int pianoType = PluginProject::getParameterIndexFromID ("cmb_PianoType");
        const auto modelIs = [&] (float value)
        {
            return editor.waitUntilParam (pianoType, [&] (float v) { return std::abs (v - value) < 1e-4f; });
        };
        const auto programIs = [&] (const std::string& answer)
        {
            // A program may bring another piano model, which a loaded machine takes a while over.
            return editor.waitUntil ([&] { return editor.ask ("program", "program") == answer; }, 200);
        };

        // The left 20 pixels of a list's rows are the column of the check mark beside the selected row. A click
        // there picks the row and closes the list. The probe is a point of a row that is not clicked, right of its
        // text, where the closed editor shows something else; every list here shows all its rows from its first.
        struct Case
        {
            const char* list;
            int boxX, boxY;            // a point of the closed box
            int listX, listY, rowHeight, rows;
            int row, x;                // the row clicked, and where in the mark's column
            int probeX, probeY;
            std::function<bool()> picked;
        };
        const Case cases[] = {
            // The models: the box at (62, 139, 110 x 30) opens rows 26 high from y 169: mellow, bright, dark.
            { "the model list, third row", 117, 154, 62, 169, 26, 3, 2, 3, 160, 182, [&] { return modelIs (1.0f); } },
            { "the model list, second row", 117, 154, 62, 169, 26, 3, 1, 17, 160, 182, [&] { return modelIs (0.5f); } },
            // The programs: the box at (102, 18, 300 x 36) opens rows 28 high from y 54, its twelve programs.
            { "the program list, third row", 250, 36, 102, 54, 28, 12, 2, 3, 380, 150, [&] { return programIs ("program 2"); } },
            { "the program list, second row", 250, 36, 102, 54, 28, 12, 1, 17, 380, 150, [&] { return programIs ("program 1"); } },
        };

        ASSERT_TRUE (modelIs (0.0f)) << "the test expects the mellow model first";
        ASSERT_EQ (editor.ask ("program", "program"), "program 0");
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.list);
            // The box takes a click again once its list has unrolled, or rolled up: each waits for the list's far
            // end, its last row or the top of its first.
            ASSERT_TRUE (editor.clickUntilShown (c.boxX, c.boxY, c.probeX, c.probeY, isList)) << "the list did not open";
            ASSERT_TRUE (editor.waitUntilShown (c.probeX, c.listY + (c.rows - 1) * c.rowHeight + c.rowHeight / 2, isList))
                << "the list did not unroll";
            const int rowY = c.listY + c.row * c.rowHeight + c.rowHeight / 2;
            EXPECT_TRUE (editor.clickUntilShown (c.listX + c.x, rowY, c.probeX, c.probeY, isNotList)) << "the list stayed open";
            EXPECT_TRUE (c.picked()) << "the row was not picked";
            ASSERT_TRUE (editor.waitUntilShown (c.probeX, c.listY + 2, isNotList)) << "the list did not roll up";
        }

        EXPECT_EQ (editor.quit(), 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
}
