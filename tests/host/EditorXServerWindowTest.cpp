// The editor as the X server sees it. From frame to frame the editor must ask the server nothing: while a question
// waits for its answer, the display library reads the input the server had queued for the editor off the connection
// into a queue of its own, where the framework, which reads only when the connection brings new data, does not look,
// so a click stays unanswered until the pointer moves. The host counts the answers the server sends the editor's
// connection; the pointer queries of the framework's tooltip window, which runs on timers of its own on every page,
// are counted apart.

#include "EditorSession.h"
#include "support/RequireOrSkip.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

using namespace HostTest;

namespace
{
/** The answers the X server has sent the editor so far, and those of them to pointer queries; -1 and -1 when the
    host cannot count them. */
std::pair<long, long> answers (EditorSession& editor)
{
    editor.send ("xanswers");
    const auto line = editor.waitFor ("xanswers ");
    long all = -1, pointer = -1;
    if (std::sscanf (line.c_str(), "xanswers %ld %ld", &all, &pointer) != 2 || all < 0 || pointer < 0 || pointer > all)
        return { -1, -1 };
    return { all, pointer };
}

/** The questions the X server has answered the editor so far, less the pointer queries; -1 when the host cannot
    count them. */
long questionsAnswered (EditorSession& editor)
{
    const auto [all, pointer] = answers (editor);
    return all < 0 ? -1 : all - pointer;
}
} // namespace

TEST (EditorXServerWindow, TheHostCountsTheEditorsAnswersApartFromItsOwn)
{
    CORVALA_REQUIRE_OR_SKIP (haveXdotool(), "xdotool is not installed (the Makefile installs it)");

    const auto home = makeHomeWithPianoModels ("editor-x-server");
    {
        EditorSession editor (home);
        ASSERT_FALSE (editor.window.empty()) << "the host did not open the editor";
        const auto first = answers (editor);
        ASSERT_GE (first.first, 0) << "the host cannot count the X server's answers (no RECORD?)";

        // The tooltip window asks where the pointer is a few times a second, however still the editor is.
        EXPECT_TRUE (editor.waitUntil ([&] { return answers (editor).second > first.second; })) << "no pointer query counted";

        // The host's own questions (a pixel is one) are not the editor's.
        const long questions = questionsAnswered (editor);
        constexpr int pixels = 100;
        for (int i = 0; i < pixels; ++i)
            editor.pixel (i, i);
        EXPECT_LT (questionsAnswered (editor) - questions, pixels / 2) << "the host's own questions were counted";

        EXPECT_EQ (editor.quit(), 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
}

TEST (EditorXServerWindow, TheAboutScreenAndTheFadingCurveMarkersAskNothingFromFrameToFrame)
{
    CORVALA_REQUIRE_OR_SKIP (haveXdotool(), "xdotool is not installed (the Makefile installs it)");

    const auto home = makeHomeWithPianoModels ("editor-x-server");
    {
        EditorSession editor (home);
        ASSERT_FALSE (editor.window.empty()) << "the host did not open the editor";
        ASSERT_GE (questionsAnswered (editor), 0) << "the host cannot count the X server's answers (no RECORD?)";

        // Each case opens an animation, keeps it going and closes it; the frames drawn are counted where the
        // picture changes, from the first change on, when the questions of the clicks that opened it are over.
        // Every frame is drawn after at least one refresh, so an editor that asked anything on every refresh would
        // be answered at least once per frame seen.
        struct Case
        {
            const char* what;
            std::function<bool()> open;
            std::vector<std::pair<int, int>> points;
            std::function<void()> keepGoing;
            std::function<bool()> close;
        };
        const auto isList = [] (uint32_t c) { return c == listBackground; };
        const auto isAboutScreen = [] (uint32_t c) { return c == aboutScreenGround; };
        // A note of velocity 64 lights its marker over the plot at (515, 200); the marker fades over 30 refreshes.
        const int markerX = 515, markerY = 200;
        long unlit = -1;
        const Case cases[] = {
            // The logo opens the about screen: rings seen through a clip's figure, around a card (512 x 256,
            // centred); the points lie on the figure's early frames, above and below the card.
            { "the about screen", [&] { return editor.clickUntilShown (943, 40, 10, 500, isAboutScreen); },
              { { 570, 90 }, { 600, 100 }, { 550, 120 }, { 590, 130 }, { 510, 370 }, { 610, 370 } }, [] {},
              [&] { return editor.clickUntilShown (500, 450, 10, 500, [&] (uint32_t c) { return ! isAboutScreen (c); }); } },
            // The settings' cog and the curve button open the curve page; a note lights the marker whenever it has
            // faded.
            { "the fading markers of the velocity-curve page",
              [&]
              {
                  const bool opened = editor.clickUntilShown (790, 36, 250, 150, isList)
                                      && editor.clickUntilShown (558, 279, 300, 150, [] (uint32_t c) { return c == curvePlot; });
                  unlit = editor.pixel (markerX, markerY);
                  return opened;
              },
              { { markerX, markerY } },
              [&]
              {
                  if (editor.pixel (markerX, markerY) == unlit)
                      editor.ask ("render 60 64", "peak");
              },
              [] { return true; } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            ASSERT_TRUE (c.open()) << "it did not open";

            constexpr int framesWanted = 20;
            int frames = -1;
            long before = -1;
            std::vector<long> last;
            const bool animated = editor.waitUntil ([&]
            {
                c.keepGoing();
                std::vector<long> now;
                for (const auto& [x, y] : c.points)
                    now.push_back (editor.pixel (x, y));
                if (! last.empty() && now != last && ++frames == 0)
                    before = questionsAnswered (editor);
                last = now;
                return frames >= framesWanted;
            });
            const long asked = questionsAnswered (editor) - before;
            ASSERT_TRUE (animated) << "only " << frames << " frames seen";
            EXPECT_LE (asked, frames / 4) << asked << " questions over " << frames << " frames";
            ASSERT_TRUE (c.close()) << "it did not close";
        }

        EXPECT_EQ (editor.quit(), 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
}

TEST (EditorXServerWindow, OneClickClosesTheAboutScreen)
{
    CORVALA_REQUIRE_OR_SKIP (haveXdotool(), "xdotool is not installed (the Makefile installs it)");

    const auto home = makeHomeWithPianoModels ("editor-x-server");
    {
        EditorSession editor (home);
        ASSERT_FALSE (editor.window.empty()) << "the host did not open the editor";
        const auto isGround = [] (uint32_t c) { return c == aboutScreenGround; };
        ASSERT_TRUE (editor.clickUntilShown (943, 40, 10, 500, isGround)) << "the logo did not open the about screen";

        // One click, and the pointer stays where it is: a press left unread until the pointer moves again never
        // closes the screen here.
        editor.xdotool (editor.pointTo (500, 450) + " click 1");
        EXPECT_TRUE (editor.waitUntilShown (10, 500, [&] (uint32_t c) { return ! isGround (c); }))
            << "the about screen stayed open after a click";

        EXPECT_EQ (editor.quit(), 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
}
