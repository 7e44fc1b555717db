// The plug-in as a host sees it, through corvala-host and the VST2 entry point only.

#include "HostTestSupport.h"
#include "MidiFile.h"
#include "PluginParameters.h"
#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>

namespace
{
// Returns the first of two known instrument paths that exists on this machine, or an empty string
// when neither does; the caller turns the empty string into a skip.
std::string findThirdPartyInstrument()
{
    for (const char* candidate : { "/usr/lib/vst/Kars-vst.so", "/usr/lib/vst/Nekobi-vst.so" })
        if (std::filesystem::exists (candidate))
            return candidate;
    return {};
}

/** A C major chord held for a second, then a single note. */
void writeChordMidi (const std::string& path)
{
    // At 960 ticks per second the three chord notes start at zero and their note-offs fall at one
    // second. The top C starts at one second, and a note-on with velocity zero ends it at 1.5
    // seconds, so the part lasts 1.5 seconds.
    writeMidiFile (path, { { 0, { 0x90, 60, 100 } }, { 0, { 0x90, 64, 90 } }, { 0, { 0x90, 67, 80 } },
                           { 960, { 0x80, 60, 0 } }, { 960, { 0x80, 64, 0 } }, { 960, { 0x80, 67, 0 } },
                           { 960, { 0x90, 72, 127 } }, { 1440, { 0x90, 72, 0 } } });
}
} // namespace

TEST (HostInterface, CorvalaAnswersItsCapabilities)
{
    // A bare scratch folder with no piano models, since the info command only needs to load the
    // plug-in.
    const auto home = makeScratchFolder ("host-info");
    const auto result = runCommand (inHome (home) + "'" + hostExe + "' info '" + pluginSo + "'");
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto info = parseKeyValues (result.output);

    EXPECT_EQ (info.at ("name"), "Corvala");
    EXPECT_EQ (info.at ("vendor"), "Orvanta");
    EXPECT_EQ (info.at ("unique-id"), "KTX7");
    EXPECT_EQ (info.at ("category"), "synth");
    EXPECT_EQ (info.at ("receives-midi"), "yes");
    EXPECT_EQ (info.at ("sends-midi"), "no");
    EXPECT_EQ (info.at ("inputs"), "2");
    EXPECT_EQ (info.at ("outputs"), "2");
    EXPECT_EQ (info.at ("tail-size"), "0");
    // The host prints the version in decimal, so 0x010000 is compared as the string "65536".
    EXPECT_EQ (info.at ("version"), std::to_string (0x010000));
    // Flags are checked as substrings of one line, so their order and any extra flags do not
    // matter.
    EXPECT_NE (info.at ("flags").find ("program-chunks"), std::string::npos);
    EXPECT_NE (info.at ("flags").find ("synth"), std::string::npos);
    EXPECT_NE (info.at ("flags").find ("editor"), std::string::npos);

    // The shim's pin flags reach the host: active, stereo and speaker for the first pin of the pair.
    EXPECT_NE (info.at ("output.0").find ("flags=7"), std::string::npos) << info.at ("output.0");

    // An assert rather than an expect: with a different count, the loop below could ask at() for a
    // key that is absent, and at() would throw.
    ASSERT_EQ (info.at ("parameters"), std::to_string (PluginProject::numParameters));
    for (int i = 0; i < PluginProject::numParameters; ++i)
    {
        const auto& line = info.at ("parameter." + std::to_string (i));
        // VST2 parameter names are short; the host sees a prefix of the table's name.
        const auto shown = line.substr (0, line.find (" | "));
        // rfind with start position 0 can only match at the beginning, so it returns 0 exactly
        // when the table's name starts with the shown text; for example, "abc" shown passes
        // against "abcdef".
        EXPECT_EQ (PluginProject::Parameters[i].Name.toStdString().rfind (shown, 0), 0u) << line;
    }
}

TEST (HostInterface, RendersAChordAndFailsCleanlyOnBadInput)
{
    // This home holds a sine test instrument for each model, so the render has something to play;
    // an empty result means the home could not be set up.
    const auto folder = makeHomeWithTestInstruments ("host");
    ASSERT_FALSE (folder.empty());
    const auto midi = folder + "/chord.mid";
    writeChordMidi (midi);

    // A block of 441 frames divides 44100 exactly, giving one block per 10 ms.
    const auto ok = runCommand (inHome (folder) + "'" + hostExe + "' render '" + pluginSo + "' --midi '" + midi + "' --out '"
                                + folder + "/out.wav' --tail 0.5 --block 441 --offline");
    ASSERT_EQ (ok.exitCode, 0) << ok.output;
    int channels = 0, rate = 0;
    const auto samples = readFloatWav (folder + "/out.wav", channels, rate);
    EXPECT_EQ (channels, 2);
    EXPECT_EQ (rate, 44100);
    // The MIDI lasts 1.5 s and the tail adds 0.5 s, about 176,400 interleaved stereo samples at
    // 44100 Hz; the check only demands more than 88,200, one second's worth.
    EXPECT_GT (samples.size(), (size_t) 2 * 44100);
    // ASSERT stops at the first NaN or infinity instead of logging every bad sample.
    for (auto s : samples)
        ASSERT_TRUE (std::isfinite (s));

    // Each bad call must end with a non-zero exit: a missing plug-in, a missing MIDI file, and a
    // command the host does not know, which needs no home at all.
    EXPECT_NE (runCommand (inHome (folder) + "'" + hostExe + "' render /nonexistent.so --midi '" + midi + "' --out /dev/null").exitCode, 0);
    EXPECT_NE (runCommand (inHome (folder) + "'" + hostExe + "' render '" + pluginSo + "' --midi /nonexistent.mid --out /dev/null").exitCode, 0);
    EXPECT_NE (runCommand ("'" + hostExe + "' bogus").exitCode, 0);
    std::filesystem::remove_all (folder);
}

// With no piano model installed there is nothing to render: the host says so and where the plug-in looked, fails,
// and writes no file, whether the host plays in real time or bounces.
TEST (HostInterface, RenderWithoutAPianoModelSaysSoAndFails)
{
    const auto home = makeScratchFolder ("host-no-model");
    writeChordMidi (home + "/chord.mid");
    // Each mode string is passed to the host as given, and all three must produce the same failure
    // and the same message.
    for (const char* mode : { "--offline", "--level 2", "--level 0 --render-thread" })
    {
        SCOPED_TRACE (mode);
        // Its error stream alone, apart from what the plug-in prints.
        const auto render = runCommand ("(" + inHome (home) + "'" + hostExe + "' render '" + pluginSo + "' --midi '" + home
                                        + "/chord.mid' --out '" + home + "/out.wav' --tail 0.5 " + mode
                                        + " >/dev/null 2>'" + home + "/errors.txt')");
        EXPECT_NE (render.exitCode, 0) << render.output;
        // The whole file must equal this one line, so any other stderr output fails the check; the
        // path named is the models folder under the scratch home's .config.
        EXPECT_EQ (readBytes (home + "/errors.txt"), "error: no piano model is installed (looked in " + home
                                                         + "/.config/Orvanta/Corvala/ZanCorvalaDataFiles2025/)\n");
        EXPECT_FALSE (std::filesystem::exists (home + "/out.wav"));
    }
    std::filesystem::remove_all (home);
}

// Shows that corvala-host speaks the real interface: an instrument we did not build loads and plays.
TEST (HostInterface, DrivesAThirdPartyInstrument)
{
    const auto plugin = findThirdPartyInstrument();
    CORVALA_REQUIRE_OR_SKIP (! plugin.empty(), "no third-party VST2 instrument installed (dpf-plugins-vst)");

    // Unlike the other renders, this one has no inHome prefix: the third-party instrument runs in
    // the user's own environment.
    const auto info = runCommand ("'" + hostExe + "' info '" + plugin + "'");
    ASSERT_EQ (info.exitCode, 0) << info.output;
    const auto values = parseKeyValues (info.output);
    EXPECT_EQ (values.at ("category"), "synth");
    EXPECT_EQ (values.at ("receives-midi"), "yes");

    const auto folder = makeScratchFolder ("thirdparty");
    writeChordMidi (folder + "/chord.mid");
    const auto render = runCommand ("'" + hostExe + "' render '" + plugin + "' --midi '" + folder + "/chord.mid' --out '"
                                    + folder + "/out.wav' --tail 0.5 --block 256");
    ASSERT_EQ (render.exitCode, 0) << render.output;

    int channels = 0, rate = 0;
    const auto samples = readFloatWav (folder + "/out.wav", channels, rate);
    double energy = 0.0;
    for (auto s : samples)
        energy += (double) s * s;
    // A silent render sums to exactly 0, so this fails only when the instrument produced next to
    // nothing for the chord.
    EXPECT_GT (energy, 1.0) << "the instrument stayed silent";
    std::filesystem::remove_all (folder);
}

TEST (MidiFileReader, FollowsTempoRunningStatusAndRejectsGarbage)
{
    const auto folder = makeScratchFolder ("midi");
    // Tempo 60 BPM (1,000,000 us per quarter), then running-status note-ons.
    writeMidiFile (folder + "/a.mid", { { 0, { 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40 } },
                                         { 480, { 0x90, 60, 100 } }, { 960, { 62, 90 } }, { 960, { 0xc0, 5 } } });
    std::vector<TimedMidiMessage> messages;
    std::string error;
    // The tempo meta event gives no message and neither does the end-of-track event that
    // writeMidiFile appends, which leaves three messages.
    ASSERT_TRUE (readMidiFile (folder + "/a.mid", messages, error)) << error;
    ASSERT_EQ (messages.size(), 3u);
    // At 480 ticks per quarter and one second per quarter, tick 480 falls at 1.0 s and tick 960 at
    // 2.0 s.
    EXPECT_NEAR (messages[0].seconds, 1.0, 1e-9);
    EXPECT_NEAR (messages[1].seconds, 2.0, 1e-9);
    // The second note-on was written without a status byte, so the reader must carry the running
    // 0x90 status over to it.
    EXPECT_EQ (messages[1].bytes[0], 0x90);
    EXPECT_EQ (messages[1].bytes[1], 62);
    // A program change has one data byte, so its size is 2.
    EXPECT_EQ (messages[2].size, 2);

    // Each input must be rejected: no bytes at all, a bare header tag, a header whose time
    // division has its top bit set, and a track whose length claims nine bytes but holds three.
    for (const auto& bad : std::vector<std::vector<uint8_t>> { {}, { 'M', 'T', 'h', 'd' },
                                                               { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x80, 0 },
                                                               { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xe0,
                                                                 'M', 'T', 'r', 'k', 0, 0, 0, 9, 0, 0x90, 60 } })
        EXPECT_FALSE (parseMidiBytes (bad, messages, error));
    std::filesystem::remove_all (folder);
}
