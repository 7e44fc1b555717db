// Players share one decoded copy of a data file: a second load costs no decoding, loads at the same moment share
// one decode, a newer file under the same name is always read anew, and a copy a player still plays is never freed
// under it.

#include "EngineTestInstrument.h"
#include "WLF_SharedInstruments.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

using namespace EngineTest;

namespace
{
/** An instrument whose one attack sample is a constant `level`, long enough to sound through a render. */
TestData::DataFileDescription constantInstrument (float level)
{
    auto description = makeBasicInstrument();
    description.samples[0].leftFloat.assign (44100, level);
    return description;
}

/** The first frame of record 0 as the player holds it. */
float firstFrame (WLF_Player& player) { return player.stereoSamples().at (0).leftFrames.at (0); }

/** Rewrites the file in place with other frames of the same size, and gives it back its modification time, as a
    copy over the old one within the clock's resolution would: only the bytes tell the two apart. */
void replaceKeepingSizeAndTime (const std::string& path, const TestData::DataFileDescription& description)
{
    struct stat before {};
    ASSERT_EQ (::stat (path.c_str(), &before), 0);
    ASSERT_EQ (TestData::DataFileWriter::writeFile (path, description), "");
    struct stat after {};
    ASSERT_EQ (::stat (path.c_str(), &after), 0);
    ASSERT_EQ (after.st_size, before.st_size);
    const utimbuf times { before.st_atime, before.st_mtime };
    ASSERT_EQ (::utime (path.c_str(), &times), 0);
}

/** Holds every decode until `expected` acquires have arrived, each either decoding or waiting for a decode under
    way, so that loads overlap whatever the machine's speed; counts the decodes. */
class ArrivalGate
{
public:
    explicit ArrivalGate (int expectedArrivals) : expected (expectedArrivals)
    {
        WLF_SharedInstruments::SetStepObserver ([this] (WLF_SharedInstruments::Step step) { arrive (step); });
    }

    ~ArrivalGate() { WLF_SharedInstruments::SetStepObserver ({}); }

    int decodes()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return decoded;
    }

    /** Waits until `count` decodes have begun (bounded only against a hang). */
    bool waitForDecodes (int count)
    {
        std::unique_lock<std::mutex> guard (lock);
        return changed.wait_for (guard, std::chrono::minutes (1), [&] { return decoded >= count; });
    }

    bool timedOut()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return hung;
    }

private:
    void arrive (WLF_SharedInstruments::Step step)
    {
        std::unique_lock<std::mutex> guard (lock);
        ++arrived;
        decoded += step == WLF_SharedInstruments::Step::decoding ? 1 : 0;
        changed.notify_all();

        if (step == WLF_SharedInstruments::Step::decoding
            && ! changed.wait_for (guard, std::chrono::minutes (1), [this] { return arrived >= expected; }))
            hung = true;
    }

    const int expected;
    std::mutex lock;
    std::condition_variable changed;
    int arrived = 0, decoded = 0;
    bool hung = false;
};

/** Loads path into each synth from a thread of its own, all let go at once; the results in synth order. */
std::vector<WLF_LoadResult> loadAtOnce (const std::vector<CSynth*>& synths, const std::string& path)
{
    std::mutex lock;
    std::condition_variable allThere;
    std::size_t ready = 0;
    std::vector<WLF_LoadResult> results (synths.size());
    std::vector<std::thread> threads;

    for (std::size_t i = 0; i < synths.size(); ++i)
        threads.emplace_back ([&, i] {
            {
                std::unique_lock<std::mutex> guard (lock);
                if (++ready == synths.size())
                    allThere.notify_all();
                allThere.wait (guard, [&] { return ready == synths.size(); });
            }
            results[i] = synths[i]->LoadInstrument (path, {});
        });

    for (auto& thread : threads)
        thread.join();

    return results;
}

class SimultaneousLoads : public ::testing::TestWithParam<int> {};
} // namespace

TEST (SharedInstruments, PlayersLoadingTheSameFileShareOneDecodedCopy)
{
    LoadedEngine first;
    ASSERT_TRUE (first.load (constantInstrument (0.25f)));

    CSynth second (testSampleRate, WLF::DataKeys::instrumentId);
    ASSERT_TRUE (second.LoadInstrument (first.file.path, {}).ok);
    EXPECT_EQ (second.player->instrument, first.player().instrument) << "a second instance decodes nothing";

    // A reload of the same bytes takes the same copy: no sample record takes a new id.
    const auto id = first.player().samples->at (0).uniqueId;
    ASSERT_TRUE (first.synth->LoadInstrument (first.file.path, {}).ok);
    EXPECT_EQ (first.player().samples->at (0).uniqueId, id);
    EXPECT_EQ (WLF_SharedInstruments::heldCount(), 1);

    // Each player keeps its own zones, which it alters; the shared ones stay as the file has them.
    first.player().AlterZoneParameter (0, "KeyTrack", 0.5);
    EXPECT_NE (first.player().zoneStorage[0].KeyTrack, second.player->zoneStorage[0].KeyTrack);
    EXPECT_EQ (first.player().instrument->zones[0].KeyTrack, first.player().loadedZones[0].KeyTrack);
}

TEST (SharedInstruments, ANewerFileIsReadAnewAndTheOlderCopyPlaysOnUntilItsPlayerLetsGo)
{
    LoadedEngine playing;
    ASSERT_TRUE (playing.load (constantInstrument (0.25f)));
    playing.midi (0x90, 60, 100);
    ASSERT_GT (playing.render (64), 0.0f);

    // A download replaces the file while the old model still sounds.
    replaceKeepingSizeAndTime (playing.file.path, constantInstrument (-0.5f));

    CSynth fresh (testSampleRate, WLF::DataKeys::instrumentId);
    ASSERT_TRUE (fresh.LoadInstrument (playing.file.path, {}).ok);
    EXPECT_FLOAT_EQ (firstFrame (*fresh.player), -0.5f) << "the newer file was served from the older copy";
    EXPECT_NE (fresh.player->instrument, playing.player().instrument);

    // The older copy is no longer held for new loads, but the player that plays it keeps it whole.
    EXPECT_EQ (WLF_SharedInstruments::heldCount(), 1);
    EXPECT_FLOAT_EQ (firstFrame (playing.player()), 0.25f);
    EXPECT_GT (playing.render (4410), 0.0f);

    // Its player's next load takes the newer file, once its render has taken it up (a note still sounds).
    ASSERT_TRUE (playing.synth->LoadInstrument (playing.file.path, {}).ok);
    playing.render (1);
    EXPECT_EQ (playing.player().instrument, fresh.player->instrument);
}

TEST (SharedInstruments, ACopyStillPlayingSurvivesReleaseAndTheLastPlayerTakesTheRestAlong)
{
    {
        LoadedEngine playing;
        ASSERT_TRUE (playing.load (constantInstrument (0.25f)));
        playing.midi (0x90, 60, 100);
        ASSERT_GT (playing.render (64), 0.0f);

        WLF_SharedInstruments::ReleaseAll();
        EXPECT_EQ (WLF_SharedInstruments::heldCount(), 0);
        EXPECT_FLOAT_EQ (firstFrame (playing.player()), 0.25f);
        EXPECT_GT (playing.render (4410), 0.0f) << "the voice still plays its frames";

        // Held again once loaded again, until no player is left.
        ASSERT_TRUE (playing.synth->LoadInstrument (playing.file.path, {}).ok);
        EXPECT_EQ (WLF_SharedInstruments::heldCount(), 1);
    }
    EXPECT_EQ (WLF_SharedInstruments::heldCount(), 0);
}

TEST (SharedInstruments, ARefusedFileIsNotHeldAndACopyOfTheFramesOutlivesItsInstrument)
{
    TempFile bad;
    {
        std::ofstream out (bad.path, std::ios::binary);
        out << "not an instrument";
    }
    {
        CSynth synth (testSampleRate, WLF::DataKeys::instrumentId);
        EXPECT_FALSE (synth.LoadInstrument (bad.path, {}).ok);
        EXPECT_EQ (WLF_SharedInstruments::heldCount(), 0);
    }

    // A copy of a sample's frames owns its storage: the decoded instrument's block may go first.
    WLF::StereoSampleStruct copy;
    {
        LoadedEngine engine;
        ASSERT_TRUE (engine.load (constantInstrument (0.25f)));
        copy = engine.player().stereoSamples().at (0);
    }
    EXPECT_EQ (WLF_SharedInstruments::heldCount(), 0);
    ASSERT_EQ (copy.leftFrames.size(), 44101u);
    EXPECT_FLOAT_EQ (copy.leftFrames[44099], 0.25f);
    EXPECT_EQ (copy.leftFrames.back(), 0.0f);
}

TEST_P (SimultaneousLoads, ThreadsLoadingOneFileAtOnceShareOneDecode)
{
    TempFile file;
    ASSERT_EQ (TestData::DataFileWriter::writeFile (file.path, constantInstrument (0.25f)), "");

    std::vector<std::unique_ptr<CSynth>> owned;
    std::vector<CSynth*> synths;
    for (int i = 0; i < GetParam(); ++i)
        synths.push_back (owned.emplace_back (std::make_unique<CSynth> (testSampleRate, WLF::DataKeys::instrumentId)).get());

    ArrivalGate gate (GetParam());
    const auto results = loadAtOnce (synths, file.path);
    ASSERT_FALSE (gate.timedOut());

    for (std::size_t i = 0; i < synths.size(); ++i)
    {
        ASSERT_TRUE (results[i].ok) << results[i].error;
        EXPECT_EQ (synths[i]->player->instrument, synths[0]->player->instrument) << "player " << i << " decoded its own copy";
    }
    EXPECT_EQ (gate.decodes(), 1);
    EXPECT_EQ (WLF_SharedInstruments::heldCount(), 1);
}

INSTANTIATE_TEST_SUITE_P (Players, SimultaneousLoads, ::testing::Values (2, 4, 8));

TEST (SharedInstruments, ThreadsWaitingForAFailedDecodeShareItsReasonAndTheNextLoadTriesAgain)
{
    TempFile file;
    {
        std::ofstream out (file.path, std::ios::binary);
        out << "not an instrument";
    }
    std::vector<std::unique_ptr<CSynth>> owned;
    std::vector<CSynth*> synths;
    for (int i = 0; i < 4; ++i)
        synths.push_back (owned.emplace_back (std::make_unique<CSynth> (testSampleRate, WLF::DataKeys::instrumentId)).get());

    {
        ArrivalGate gate (4);
        for (const auto& result : loadAtOnce (synths, file.path))
        {
            EXPECT_FALSE (result.ok);
            EXPECT_EQ (result.error, "not an instrument data file");
        }
        EXPECT_FALSE (gate.timedOut());
        EXPECT_EQ (gate.decodes(), 1);
        EXPECT_EQ (WLF_SharedInstruments::heldCount(), 0);
    }

    // The file is mended: the failure is not remembered.
    ASSERT_EQ (TestData::DataFileWriter::writeFile (file.path, constantInstrument (0.25f)), "");
    ASSERT_TRUE (synths[0]->LoadInstrument (file.path, {}).ok);
    EXPECT_FLOAT_EQ (firstFrame (*synths[0]->player), 0.25f);
}

TEST (SharedInstruments, AThreadWaitingForTheDecodeOfAnOlderFileDecodesTheNewerOne)
{
    LoadedEngine older;
    ASSERT_EQ (TestData::DataFileWriter::writeFile (older.file.path, constantInstrument (0.25f)), "");
    CSynth newer (testSampleRate, WLF::DataKeys::instrumentId);

    ArrivalGate gate (2);
    std::thread first ([&] { older.result = older.synth->LoadInstrument (older.file.path, {}); });

    // The first load has read the older bytes and is held before decoding them; a download then replaces the file,
    // and a second load arrives while the older decode is under way.
    ASSERT_TRUE (gate.waitForDecodes (1));
    replaceKeepingSizeAndTime (older.file.path, constantInstrument (-0.5f));
    const auto second = newer.LoadInstrument (older.file.path, {});
    first.join();

    ASSERT_TRUE (older.result.ok) << older.result.error;
    ASSERT_TRUE (second.ok) << second.error;
    EXPECT_FALSE (gate.timedOut());
    EXPECT_FLOAT_EQ (firstFrame (older.player()), 0.25f);
    EXPECT_FLOAT_EQ (firstFrame (*newer.player), -0.5f) << "the newer file was served from the older decode";
    EXPECT_EQ (gate.decodes(), 2);

    // The newer copy is the one held.
    CSynth third (testSampleRate, WLF::DataKeys::instrumentId);
    ASSERT_TRUE (third.LoadInstrument (older.file.path, {}).ok);
    EXPECT_EQ (third.player->instrument, newer.player->instrument);
    EXPECT_EQ (WLF_SharedInstruments::heldCount(), 1);
}

TEST (SharedInstruments, DecodingAFileUnsharedChecksItAsALoadDoesAndKeepsNothing)
{
    LoadedEngine playing;
    ASSERT_TRUE (playing.load (constantInstrument (0.25f)));
    ASSERT_EQ (WLF_SharedInstruments::heldCount(), 1);

    TempFile other;
    ASSERT_EQ (TestData::DataFileWriter::writeFile (other.path, constantInstrument (0.5f)), "");
    const auto decoded = WLF_SharedInstruments::DecodeUnshared (other.path, WLF::DataKeys::instrumentId);
    ASSERT_NE (decoded.instrument, nullptr) << decoded.error;
    EXPECT_FLOAT_EQ (decoded.instrument->frames.at (0).leftFrames.at (0), 0.5f);

    // Nor does it serve the copy held for the same path.
    const auto again = WLF_SharedInstruments::DecodeUnshared (playing.file.path, WLF::DataKeys::instrumentId);
    ASSERT_NE (again.instrument, nullptr);
    EXPECT_NE (again.instrument, playing.player().instrument);
    EXPECT_EQ (WLF_SharedInstruments::heldCount(), 1);

    const auto refused = WLF_SharedInstruments::DecodeUnshared (other.path, WLF::DataKeys::instrumentId + 1);
    EXPECT_EQ (refused.instrument, nullptr);
    EXPECT_EQ (refused.error, "data file belongs to another instrument");
}
