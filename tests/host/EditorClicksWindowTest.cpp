// Clicks played into the editor with xdotool, as a user's: a click on a list reaches the list and nothing beneath
// it, also while the list is still unrolling; a click on a value bubble opens typed entry, whose value reaches the
// host.

#include "EditorSession.h"
#include "PluginParameters.h"
#include "support/RequireOrSkip.h"

#include <juce_core/juce_core.h>

#include <filesystem>

using namespace HostTest;

namespace
{
constexpr uint32_t listBackground = 0x120f0d;  // also the face of the closed tuning box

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

            editor.xdotool (at (790, 36) + " click 1");   // the cog opens the settings page
            ASSERT_TRUE (editor.waitUntilShown (250, 150, isList)) << "no settings page";

            // Unrolling, the list takes 150 ms to reach the switch; the second click comes at once after the first,
            // so the editor usually handles both before the list has grown.
            if (waitForTheList)
            {
                editor.xdotool (at (150, 144) + " click 1");
                ASSERT_TRUE (editor.waitUntilShown (300, 420, isList)) << "the list did not open";
                editor.xdotool (at (100, 316) + " click 1");
            }
            else
            {
                editor.xdotool (at (150, 144) + " click 1" + at (100, 316) + " click 1");

                // On a heavily loaded machine the second press now and then never reaches any of the editor's
                // components (a listener on the whole desktop sees nothing), so the list stays open with nothing
                // picked. The click is then played once more, on the open list: what must never happen either
                // way is the switch beneath answering.
                editor.ask ("wait 1000", "waited");
                if (editor.pixel (300, 420) == (long) listBackground)
                    editor.xdotool (at (100, 316) + " click 1");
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
    bool prompted = false;
    for (int attempt = 0; attempt < 5 && ! prompted; ++attempt)
    {
        editor.xdotool (at (200, 154) + " click 1 sleep 0.2" + at (214, 97) + " click 1");
        prompted = editor.waitUntilShown (10, 500, isPromptBackdrop, 100);
    }
    ASSERT_TRUE (prompted) << "no typed entry after a click on the bubble";

    editor.xdotool ("type --delay 60 0.5");
    editor.xdotool ("key Return");
    const int volume = PluginProject::getParameterIndexFromID ("sld_Volume");
    EXPECT_NEAR (numberAfter (editor.ask ("param " + std::to_string (volume), "param "), 2), 0.5f, 1e-4);
    const auto volumes = editor.automatedValues (volume);
    ASSERT_FALSE (volumes.empty());
    EXPECT_NEAR (volumes.back(), 0.5f, 1e-4);

    EXPECT_EQ (editor.quit(), 0);
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
}
