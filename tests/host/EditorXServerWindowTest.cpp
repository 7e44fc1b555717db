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
#include <utility>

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
