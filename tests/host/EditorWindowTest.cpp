// The editor opened by a host in a real X window and played with synthesised mouse and keyboard input, as a user
// would; the checks are made at the host, through what the plug-in tells it and what it renders.

#include "EditorSession.h"
#include "PluginParameters.h"
#include "support/RequireOrSkip.h"

#include <filesystem>

using namespace HostTest;

TEST (EditorHostWindow, ControlsProgramsTypedValuesAndTheVelocityCurveReachTheHost)
{
    CORVALA_REQUIRE_OR_SKIP (haveXdotool(), "xdotool is not installed (the Makefile installs it)");

    const auto home = makeHomeWithPianoModels ("editor-window");
    EditorSession editor (home);
    ASSERT_FALSE (editor.window.empty()) << "the host did not open the editor";

    // A knob dragged upwards: the host hears of the new value through its automate callback.
    const int volume = PluginProject::getParameterIndexFromID ("sld_Volume");
    const float volumeBefore = numberAfter (editor.ask ("param " + std::to_string (volume), "param "), 2);
    // On a slow machine the window may show before it takes input: the drag is made again until the host hears
    // of it, a few times at most.
    std::vector<float> volumes;
    for (int attempt = 0; attempt < 5 && volumes.empty(); ++attempt)
    {
        editor.drag (200, 154, 200, 110);
        editor.ask ("program", "program");
        volumes = editor.automatedValues (volume);
    }
    ASSERT_FALSE (volumes.empty()) << "no automate call for the volume knob";
    EXPECT_GT (volumes.back(), volumeBefore);
    EXPECT_NEAR (numberAfter (editor.ask ("param " + std::to_string (volume), "param "), 2), volumes.back(), 1e-5);

    // A program chosen from the list is recalled: the host's current program follows.
    const auto programBefore = editor.ask ("program", "program");
    editor.click (250, 36);                 // opens the list below the box
    editor.click (250, 54 + 28 * 2 + 14);   // the third program
    EXPECT_EQ (editor.ask ("program", "program"), "program 2") << "was " << programBefore;

    // A long press opens typed entry; the typed number becomes the parameter's value.
    const int attack = PluginProject::getParameterIndexFromID ("sld_AttackLevel");
    editor.xdotool ("mousemove --window " + editor.window + " 296 154 sleep 0.1 mousedown 1 sleep 1.4 mouseup 1 sleep 0.5");
    editor.xdotool ("type --delay 60 0.25");
    editor.xdotool ("key Return sleep 0.3");
    EXPECT_NEAR (numberAfter (editor.ask ("param " + std::to_string (attack), "param "), 2), 0.25f, 1e-4);
    const auto attacks = editor.automatedValues (attack);
    ASSERT_FALSE (attacks.empty());
    EXPECT_NEAR (attacks.back(), 0.25f, 1e-4);

    // The middle point of the velocity curve dragged upwards: a note of velocity 64 now plays louder.
    // The program recalled above may have changed the piano model, which loads in the background: the first
    // note only waits for it.
    editor.ask ("render 60 64", "peak");
    const float softBefore = numberAfter (editor.ask ("render 60 64", "peak"), 1);
    editor.click (790, 36);   // settings
    editor.click (558, 279);  // the curve button opens the curve page
    editor.drag (513, 297, 513, 140);
    editor.click (986, 52);   // back to the settings
    const float softAfter = numberAfter (editor.ask ("render 60 64", "peak"), 1);
    EXPECT_GT (softBefore, 0.0f) << "no sound: are the piano models installed?";
    EXPECT_GT (softAfter, softBefore * 1.2f);

    editor.send ("quit");
    const auto errors = editor.waitFor ("xerrors", 15000);
    ASSERT_FALSE (errors.empty()) << "the host did not close the editor cleanly";
    editor.pid = -1;
}
