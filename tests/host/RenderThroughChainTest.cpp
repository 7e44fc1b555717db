// A MIDI file played through the built plug-in by corvala-host, with a test instrument in a scratch home
// folder: the instrument is heard through the whole chain, and each note starts when its MIDI event says.

#include "HostTestSupport.h"
#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>

namespace
{
// Writes a sine instrument into a scratch home and a MIDI file of notes, renders them through the
// plug-in with the host's render command, then reads back the stereo float WAV. The first test
// checks that the output is loud and that each onset lands where its MIDI event says. The second
// test checks the --stats voice count. noteSeconds drives both the MIDI events and the onset
// checks, so moving a note moves both together; each note needs at least 0.1 s before it for the
// quiet window.
const double noteSeconds[] = { 0.5, 2.0, 3.5 };
} // namespace

TEST (RenderThroughChain, NotesAreHeardWhereTheMidiFilePlacesThem)
{
    struct Case { int rate; int block; };
    // At 44100 a 441-frame block is 10 ms and fits the note times exactly; at 48000 a 256-frame
    // block does not (0.5 s is 24000 frames, 93.75 blocks), so onsets fall inside a block.
    for (auto c : { Case { 44100, 441 }, Case { 48000, 256 } })
    {
        SCOPED_TRACE ("rate " + std::to_string (c.rate) + ", block " + std::to_string (c.block));
        const auto home = makeScratchFolder ("chain");
        ASSERT_FALSE (home.empty());
        const auto dataFolder = home + ProcessorTest::dataFileFolder;
        std::filesystem::create_directories (dataFolder);
        ASSERT_EQ (TestData::DataFileWriter::writeFile (dataFolder + ProcessorTest::pianoType0File,
                                                        ProcessorTest::makeSineInstrument()), "");

        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
        for (double t : noteSeconds)
        {
            // Each note is held for half a second: t = 2.0 gives a note-on at 2 * ticksPerSecond
            // and a note-off half a second of ticks later.
            const auto on = (uint32_t) std::lround (t * ticksPerSecond);
            events.push_back ({ on, { 0x90, 69, 100 } });
            events.push_back ({ on + ticksPerSecond / 2, { 0x80, 69, 0 } });
        }
        writeMidiFile (home + "/notes.mid", events);

        // HOME and TMPDIR point into the scratch folder so the plug-in finds the instrument
        // written under dataFileFolder; CORVALA_SERVER_URL is set empty for the run.
        const auto render = runCommand ("HOME='" + home + "' TMPDIR='" + home + "' CORVALA_SERVER_URL= '" + hostExe + "' render '" + pluginSo
                                        + "' --midi '" + home + "/notes.mid' --out '" + home + "/out.wav' --tail 1 --offline --rate "
                                        + std::to_string (c.rate) + " --block " + std::to_string (c.block));
        ASSERT_EQ (render.exitCode, 0) << render.output;

        int channels = 0, rate = 0;
        const auto samples = readFloatWav (home + "/out.wav", channels, rate);
        ASSERT_EQ (channels, 2);
        ASSERT_EQ (rate, c.rate);
        const size_t frames = samples.size() / 2;
        // The last note ends at 4.0 s and --tail adds one second, so a shorter file means the
        // render was cut off.
        ASSERT_GT (frames, (size_t) (4.5 * rate));

        float peak = 0.0f;
        for (auto s : samples)
        {
            ASSERT_TRUE (std::isfinite (s));
            peak = std::max (peak, std::abs (s));
        }
        ASSERT_GT (peak, 0.02f) << "the instrument is not heard";

        // Each onset: quiet just before the note, loud within a few milliseconds of its time. The plug-in
        // starts every note of a block at the block's start, so a note may begin up to one block early.
        const auto blockFrames = (size_t) c.block;
        // Samples are interleaved, so frame f is left at index 2f and right at 2f + 1.
        const auto magnitudeAt = [&] (size_t frame) { return std::max (std::abs (samples[2 * frame]), std::abs (samples[2 * frame + 1])); };
        for (double t : noteSeconds)
        {
            SCOPED_TRACE ("note at " + std::to_string (t) + " s");
            const auto start = (size_t) std::lround (t * rate);
            float before = 0.0f;
            // At 44100 with 441-frame blocks and a note at 0.5 s, start is 22050 and the quiet
            // window runs from frame 17640 up to 21521, which leaves one block plus 2 ms for the
            // early start.
            for (size_t f = start - (size_t) (0.1 * rate); f < start - blockFrames - (size_t) (0.002 * rate); ++f)
                before = std::max (before, magnitudeAt (f));
            EXPECT_LT (before, 0.05f * peak);

            size_t onset = frames;
            // Scans ±100 ms for the first frame above 20% of the peak; if none is found, onset
            // stays at frames and the assertion below fails.
            for (size_t f = start - (size_t) (0.1 * rate); f < start + (size_t) (0.1 * rate); ++f)
                if (magnitudeAt (f) > 0.2f * peak)
                {
                    onset = f;
                    break;
                }
            ASSERT_LT (onset, frames);
            EXPECT_GE (onset + blockFrames, start);
            // The note may be at most 5 ms late, which is 220 frames at 44100.
            EXPECT_LE (onset, start + (size_t) (0.005 * rate));
        }

        // Each case removes its folder, so the next rate starts from a new scratch home.
        std::filesystem::remove_all (home);
    }
}

TEST (RenderThroughChain, StatsReportTheMostVoicesSoundingAtOnce)
{
    // Three notes held together, then two more after the first three ended: at most three at once. Without
    // --stats nothing is reported.
    const auto home = makeScratchFolder ("stats");
    ASSERT_FALSE (home.empty());
    const auto dataFolder = home + ProcessorTest::dataFileFolder;
    std::filesystem::create_directories (dataFolder);
    ASSERT_EQ (TestData::DataFileWriter::writeFile (dataFolder + ProcessorTest::pianoType0File,
                                                    ProcessorTest::makeSineInstrument()), "");

    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
    for (int key : { 60, 64, 67 })
        events.push_back ({ 0, { 0x90, (uint8_t) key, 100 } });
    for (int key : { 60, 64, 67 })
        events.push_back ({ ticksPerSecond / 2, { 0x80, (uint8_t) key, 0 } });
    for (int key : { 62, 65 })
        events.push_back ({ 3 * ticksPerSecond, { 0x90, (uint8_t) key, 100 } });
    for (int key : { 62, 65 })
        events.push_back ({ 7 * ticksPerSecond / 2, { 0x80, (uint8_t) key, 0 } });
    writeMidiFile (home + "/notes.mid", events);

    const auto command = "HOME='" + home + "' TMPDIR='" + home + "' CORVALA_SERVER_URL= '" + hostExe + "' render '" + pluginSo
                         + "' --midi '" + home + "/notes.mid' --out '" + home + "/out.wav' --tail 1 --offline";
    // The same render with --stats must print the count on a line of its own, ending in a newline.
    const auto withStats = runCommand (command + " --stats");
    ASSERT_EQ (withStats.exitCode, 0) << withStats.output;
    EXPECT_NE (withStats.output.find ("peak sounding voices: 3\n"), std::string::npos) << withStats.output;

    const auto without = runCommand (command);
    ASSERT_EQ (without.exitCode, 0) << without.output;
    EXPECT_EQ (without.output.find ("peak sounding voices"), std::string::npos) << without.output;
}
