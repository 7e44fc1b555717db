// The editor opened by a host in a real X window and played with synthesised mouse and keyboard input, as a user
// would; the checks are made at the host, through what the plug-in tells it and what it renders.

#include "EditorSession.h"
#include "PluginParameters.h"
#include "support/RequireOrSkip.h"

#include <cmath>
#include <filesystem>

using namespace HostTest;

TEST (EditorHostWindow, ControlsProgramsTypedValuesAndTheVelocityCurveReachTheHost)
{
    CORVALA_REQUIRE_OR_SKIP (haveXdotool(), "xdotool is not installed (the Makefile installs it)");

    const auto home = makeHomeWithPianoModels ("editor-window");
    EditorSession editor (home);
    ASSERT_FALSE (editor.window.empty()) << "the host did not open the editor";

    const auto isList = [] (uint32_t c) { return c == listBackground; };
    const auto isNotList = [] (uint32_t c) { return c != listBackground; };

    // A knob dragged upwards: the host hears of the new value through its automate callback.
    const int volume = PluginProject::getParameterIndexFromID ("sld_Volume");
    const float volumeBefore = editor.param (volume);
    // On a slow machine the window may show before it takes input: the drag is made again until the host hears
    // of it, a few times at most.
    ASSERT_TRUE (editor.dragUntil (200, 154, 200, 110, [&] { return ! editor.automatedValues (volume).empty(); }))
        << "no automate call for the volume knob";

    // A program chosen from the list is recalled: the host's current program follows. The editor handles its
    // input in order, so once the list shows, the drag is over and the host has the knob's last value.
    const auto programBefore = editor.ask ("program", "program");
    ASSERT_TRUE (editor.clickUntilShown (250, 36, 380, 150, isList)) << "the program list did not open";
    const auto volumes = editor.automatedValues (volume);
    EXPECT_GT (volumes.back(), volumeBefore);
    EXPECT_NEAR (editor.param (volume), volumes.back(), 1e-5);
    EXPECT_TRUE (editor.clickUntilShown (250, 54 + 28 * 2 + 14, 380, 150, isNotList)) << "the list stayed open";
    EXPECT_TRUE (editor.waitUntil ([&] { return editor.ask ("program", "program") == "program 2"; }, 200))
        << "the third program was not recalled; was " << programBefore;

    // A long press opens typed entry; the typed number becomes the parameter's value. Typing waits for the entry
    // box to take the keyboard focus. A press the editor sees only with its release is a click: the long press is
    // made again, a few times at most.
    const int attack = PluginProject::getParameterIndexFromID ("sld_AttackLevel");
    bool typing = false;
    for (int attempt = 0; attempt < 3 && ! typing; ++attempt)
    {
        editor.holdStill (296, 154, 1.4);
        typing = editor.waitUntilEntryTakesTyping (199, 70, 250);
    }
    ASSERT_TRUE (typing) << "no typed entry after a long press";
    editor.xdotool ("type --delay 60 0.25");
    editor.xdotool ("key Return");
    EXPECT_TRUE (editor.waitUntilParam (attack, [] (float v) { return std::abs (v - 0.25f) < 1e-4f; }))
        << "the typed value did not reach the host: " << editor.param (attack);
    const auto attacks = editor.automatedValues (attack);
    ASSERT_FALSE (attacks.empty());
    EXPECT_NEAR (attacks.back(), 0.25f, 1e-4);

    // The middle point of the velocity curve dragged upwards: a note of velocity 64 now plays louder.
    // The program recalled above may have changed the piano model, which loads in the background: the first
    // note only waits for it.
    editor.ask ("render 60 64", "peak");
    const float softBefore = numberAfter (editor.ask ("render 60 64", "peak"), 1);
    EXPECT_GT (softBefore, 0.0f) << "no sound: are the piano models installed?";
    ASSERT_TRUE (editor.clickUntilShown (790, 36, 250, 150, isList)) << "no settings page";
    // The curve button opens the curve page, whose plot lies where the settings show the tuning box.
    ASSERT_TRUE (editor.clickUntilShown (558, 279, 300, 150, [] (uint32_t c) { return c == curvePlot; }))
        << "no velocity-curve page";
    editor.drag (513, 297, 513, 140);
    float softAfter = 0.0f;
    EXPECT_TRUE (editor.waitUntil ([&]
    {
        softAfter = numberAfter (editor.ask ("render 60 64", "peak"), 1);
        return softAfter > softBefore * 1.2f;
    }, 100)) << "no louder after the drag: " << softBefore << " then " << softAfter;

    editor.send ("quit");
    const auto errors = editor.waitFor ("xerrors");
    ASSERT_FALSE (errors.empty()) << "the host did not close the editor cleanly";
    editor.pid = -1;
}
