// The piano model a host chose last is the one its plug-in plays, and the one it reports, whatever the timing of
// the choices against the audio thread: the built Corvala.so through corvala-host, with the shipped models.

#include "HostTestSupport.h"
#include "support/TestRandom.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
constexpr int pianoTypeParameter = 1;
constexpr int modelRate = 48000;
constexpr int modelBlock = 256;

/** The parameter value that chooses a piano type. */
std::string valueOfType (int type) { return type == 0 ? "0" : type == 1 ? "0.5" : "1"; }

/** A chord held for a few seconds, so that notes sound at every change. */
void writeHeldChord (const std::string& path)
{
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
    for (uint8_t key : { 48, 55, 60, 64, 67 })
        events.push_back ({ 0, { 0x90, key, 110 } });
    for (uint8_t key : { 48, 55, 60, 64, 67 })
        events.push_back ({ (uint32_t) (3 * ticksPerSecond), { 0x80, key, 0 } });
    writeMidiFile (path, events);
}

/** Renders the chord on a thread the host calls its audio thread while its interface thread (level 1, which waits
    for each model it chooses) makes the changes given; the model state the plug-in reports afterwards. */
std::map<std::string, std::string> renderWithChanges (const std::string& home, const std::string& changes, CommandResult& result)
{
    result = runCommand ("HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' TMPDIR='" + home + "' CORVALA_SERVER_URL= '"
                         + hostExe + "' render '" + pluginSo + "' --midi '" + home + "/chord.mid' --out '" + home
                         + "/out.wav' --rate " + std::to_string (modelRate) + " --block " + std::to_string (modelBlock)
                         + " --tail 0.1 --render-thread --paced --model-state" + changes);
    return parseKeyValues (result.output);
}

void expectLastChoicePlays (const std::map<std::string, std::string>& state, const CommandResult& result, int lastType)
{
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // The changes were all made while the audio thread still had blocks to play.
    ASSERT_TRUE (state.count ("timed-changes-done-at-frame")) << result.output;
    EXPECT_LT (std::stoll (state.at ("timed-changes-done-at-frame")), (long long) (2.5 * modelRate)) << result.output;
    EXPECT_EQ (state.at ("model-state after render"), std::to_string (lastType)) << result.output;
    EXPECT_EQ (state.at ("model-in-place after render"), std::to_string (lastType)) << result.output;
}
} // namespace

// The audio thread stops calling process for a moment while notes sound (a transport that stops), and the
// interface thread chooses types 1, 2 and 1 meanwhile, each call returning with its model ready: when the audio
// thread plays on, type 1 plays and is reported, and choosing it again changes nothing.
TEST (ModelChosenLast, ChoicesMadeWhileTheAudioThreadPausesEndOnTheLastOne)
{
    const auto home = makeScratchFolder ("model-chosen-last-paused");
    ASSERT_FALSE (home.empty());
    installPianoModels (home);
    writeHeldChord (home + "/chord.mid");

    struct Case { const char* name; std::vector<int> types; };
    const Case cases[] = {
        { "1, 2, 1", { 1, 2, 1 } },
        { "2, 1", { 2, 1 } },
        { "1, 2, 0, 2", { 1, 2, 0, 2 } },
        { "1, 2, 1 and 1 again", { 1, 2, 1, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::string changes = " --pause-at 0.5";
        for (int type : c.types)
            changes += " --param-at 0.5=" + std::to_string (pianoTypeParameter) + "=" + valueOfType (type);
        CommandResult result;
        const auto state = renderWithChanges (home, changes, result);
        expectLastChoicePlays (state, result, c.types.back());
    }
    std::filesystem::remove_all (home);
}

// A live host: the audio thread plays at the pace of the audio while the interface thread changes the type thirty
// times, a few milliseconds apart or none at all.
TEST (ModelChosenLast, QuickChangesWhileALiveHostPlaysEndOnTheLastOne)
{
    const auto home = makeScratchFolder ("model-chosen-last-live");
    ASSERT_FALSE (home.empty());
    installPianoModels (home);
    writeHeldChord (home + "/chord.mid");

    TestRandom random { 35 };
    for (int trial = 0; trial < 6; ++trial)
    {
        SCOPED_TRACE ("trial " + std::to_string (trial + 1));
        // Should the machine be too slow to make every change within the chord (each waits for its model),
        // the audio thread waits for the last one at 1.5 s, so that blocks are still played after it.
        std::string changes = " --pause-at 1.5";
        double at = 0.4;
        int type = 0;
        for (int change = 0; change < 30; ++change)
        {
            at += 0.008 * random.unit();
            type = random.below (3);
            changes += " --param-at " + std::to_string (at) + "=" + std::to_string (pianoTypeParameter) + "=" + valueOfType (type);
        }
        CommandResult result;
        const auto state = renderWithChanges (home, changes, result);
        expectLastChoicePlays (state, result, type);
    }
    std::filesystem::remove_all (home);
}
