// Changes of instrument handed to the render in every order and timing: the instrument chosen last is the one in
// place once the render has run, with the engine parameters read for that change, and every voice sounding at a
// change fades out, however many changes follow.

#include "EngineTestInstrument.h"
#include "WLF_UserParameters.h"

#include "support/CaseName.h"
#include "support/TestRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using EngineTest::TempFile;

namespace
{
    constexpr int numModels = 4;
    constexpr int blockFrames = 64;

    // Each model's samples hold one value throughout, of a sign and size its own, so what a note plays tells the
    // models apart; the attack level control reaches every zone's level through the first user parameter.
    constexpr float modelValues[numModels] = { 0.3f, -0.2f, 0.15f, -0.35f };

    TestData::DataFileDescription describeModel (int model)
    {
        auto description = EngineTest::makeBasicInstrument();
        description.samples[0] = EngineTest::makeSample (0, 60, 200000, modelValues[model]);
        for (size_t i = 1; i < description.samples.size(); ++i)
            description.samples[i].leftFloat.assign (description.samples[i].leftFloat.size(), modelValues[model] / 2.0f);
        // A short attack, so a note struck mid-test does not itself step the output.
        description.zones[0].setFloat (TestData::ZoneOffset::AmpEnvA, 0.002f);
        description.header.setUserParameter (0, 0, -1, WLF::FourCharCode ("uzal"));
        return description;
    }

    /** The attack level setting the k-th change of a sequence reads: different for every change. */
    float settingOfChange (int k) { return 0.05f + 0.07f * static_cast<float> (k % 13); }

    struct Models
    {
        Models()
        {
            for (int m = 0; m < numModels; ++m)
                written[static_cast<size_t> (m)] = TestData::DataFileWriter::writeFile (files[static_cast<size_t> (m)].path, describeModel (m));
        }

        const std::string& path (int model) const { return files[static_cast<size_t> (model)].path; }

        /** Loads a model into synth with the attack level setting given (every other engine control at 0.5). */
        WLF_LoadResult load (CSynth& synth, int model, float attackSetting) const
        {
            return synth.LoadInstrument (path (model), [attackSetting] (const std::string& id) {
                return id == "sld_AttackLevel" ? attackSetting : 0.5f;
            });
        }

        /** The zone level a model has with a setting, loaded alone into an engine of its own. */
        float referenceZoneLevel (int model, float attackSetting) const
        {
            CSynth reference (EngineTest::testSampleRate, WLF::DataKeys::instrumentId);
            if (! load (reference, model, attackSetting).ok)
                return -1.0f;
            return (*reference.player->zones)[0].AmpLevel;
        }

        std::array<TempFile, numModels> files;
        std::array<std::string, numModels> written;
    };

    float renderFrame (WLF_Player& player)
    {
        float buses[WLF_Player::numOutputBuses][2] = {};
        player.RenderFrame (buses);
        return buses[0][0] + buses[1][0] + buses[2][0] + buses[3][0];
    }

    void strikeChord (WLF_Player& player)
    {
        for (unsigned char key : { 48, 55, 60, 64, 67 })
        {
            const unsigned char message[3] = { 0x90, key, 100 };
            player.ProcessMidi (message, 3);
        }
    }

    /** Checks that the model chosen last is the one in place, with the setting read for its change, and that
        the next note plays it. */
    void expectInPlace (CSynth& synth, const Models& models, int model, float setting)
    {
        auto& player = *synth.player;
        EXPECT_EQ (player.dataFilePath, models.path (model)) << "another model is in place";
        EXPECT_FLOAT_EQ ((*player.zones)[0].AmpLevel, models.referenceZoneLevel (model, setting))
            << "the engine parameters are not those of the last change";

        // Once the voices of earlier models have faded, a new note plays the model in place, and only it sounds.
        for (int i = 0; i < 8 * blockFrames * 8; ++i)
            renderFrame (player);
        const unsigned char key[3] = { 0x90, 72, 127 };
        player.ProcessMidi (key, 3);
        float sound = 0.0f;
        for (int i = 0; i < 400; ++i)
            sound = renderFrame (player);
        EXPECT_GT (sound * modelValues[model], 0.0f) << "the new note plays another model";

        const auto& frames = player.stereoSamples();
        for (auto& voice : player.voices)
        {
            if (voice->note < 0)
                continue;
            EXPECT_FALSE (voice->fadingOut);
            ASSERT_FALSE (frames.empty());
            EXPECT_TRUE (voice->loadedFrames >= &frames.front() && voice->loadedFrames <= &frames.back())
                << "a voice plays frames of tables no longer in place";
        }
    }
}

//==============================================================================
// Each step of a sequence: N strikes a chord, r renders one frame, R renders past the fade of a change, a digit
// chooses that model (a load, which returns at once).
struct HandOverCase
{
    const char* name;
    const char* steps;
};


class TableHandOver : public ::testing::TestWithParam<HandOverCase> {};

TEST_P (TableHandOver, TheModelChosenLastPlaysWithItsOwnEngineParameters)
{
    const Models models;
    for (const auto& error : models.written)
        ASSERT_EQ (error, "");

    CSynth synth (EngineTest::testSampleRate, WLF::DataKeys::instrumentId);
    auto& player = *synth.player;
    ASSERT_TRUE (models.load (synth, 0, 0.5f).ok);

    int lastModel = 0, changes = 0;
    float lastSetting = 0.5f;
    for (const char* step = GetParam().steps; *step != 0; ++step)
    {
        switch (*step)
        {
            case 'N': strikeChord (player); break;
            case 'r': renderFrame (player); break;
            case 'R':
                for (int i = 0; i < static_cast<int> (4.0f * WLF_Player::modelChangeFadeSeconds * EngineTest::testSampleRate) + 2; ++i)
                    renderFrame (player);
                break;
            default:
                lastModel = *step - '0';
                lastSetting = settingOfChange (changes++);
                ASSERT_TRUE (models.load (synth, lastModel, lastSetting).ok);
                break;
        }
    }

    // The render runs one block after the last change has returned.
    for (int i = 0; i < blockFrames; ++i)
        renderFrame (player);
    EXPECT_FALSE (player.hasTablesToTakeUp());
    expectInPlace (synth, models, lastModel, lastSetting);
}

INSTANTIATE_TEST_SUITE_P (Timings, TableHandOver, ::testing::Values (
    HandOverCase { "OneChangeWhileNotesSound", "N1" },
    HandOverCase { "TwoChangesWithNoRenderBetween", "N12" },
    HandOverCase { "ThreeChangesWithNoRenderBetween", "N123" },
    HandOverCase { "TheFirstModelChosenAgainWithNoRenderBetween", "N121" },
    HandOverCase { "FiveChangesWithNoRenderBetween", "N12312" },
    HandOverCase { "ChangesBetweenRendersWhileVoicesStillFade", "N1rN2rN3rN1r" },
    HandOverCase { "OneTakenUpThenTwoWaitingTogether", "N1rN23" },
    HandOverCase { "NothingSoundingThenNotesThenAChange", "R1N2" },
    HandOverCase { "WaitingTablesThenAChangeWithNothingSounding", "N1RRR2" },
    HandOverCase { "ManyChangesEachTakenUpWhileTheLastStillFade", "N1rN2rN3rN0rN1rN2rN3rN0rN1rN2r3" }),
    CaseName());

//==============================================================================
// Changes come faster than the voices of the previous ones fade, with a chord struck after each, so that voices of
// several changes fade at once: every voice that was sounding fades out on the tables it started with.
TEST (TableHandOverFade, EveryVoiceFadesHoweverFastTheChangesCome)
{
    const Models models;
    CSynth synth (EngineTest::testSampleRate, WLF::DataKeys::instrumentId);
    auto& player = *synth.player;
    ASSERT_TRUE (models.load (synth, 0, 0.5f).ok);

    // A voice that stops while its envelope is still well up was cut; a fade brings it near zero first.
    constexpr float cutLevel = 0.05f;
    int cuts = 0;
    // Each voice's level as the last frame left it: a voice is checked over the changes made between frames as
    // well as over the frames.
    std::vector<float> levelBefore (player.voices.size(), 0.0f);
    const auto countCuts = [&] {
        for (size_t v = 0; v < player.voices.size(); ++v)
            cuts += levelBefore[v] > cutLevel && player.voices[v]->note < 0 ? 1 : 0;
    };
    const auto renderWatchingVoices = [&] {
        countCuts();
        renderFrame (player);
        countCuts();
        for (size_t v = 0; v < player.voices.size(); ++v)
            levelBefore[v] = player.voices[v]->note >= 0 ? player.voices[v]->ampEnvelope.output : 0.0f;
    };

    strikeChord (player);
    for (int i = 0; i < 2000; ++i)
        renderWatchingVoices();

    TestRandom random { 7 };
    const int fadeFrames = static_cast<int> (WLF_Player::modelChangeFadeSeconds * EngineTest::testSampleRate);
    int generationsAtOnce = 0;
    for (int change = 0; change < 40; ++change)
    {
        ASSERT_TRUE (models.load (synth, (change + 1) % numModels, 0.5f).ok);
        // From one frame to a little less than the fade between changes.
        const int frames = 1 + static_cast<int> (random.unit() * static_cast<float> (fadeFrames / 2));
        for (int i = 0; i < frames; ++i)
        {
            renderWatchingVoices();
            if (i == 0)
                strikeChord (player);
        }

        std::vector<std::uint32_t> generations;
        for (auto& voice : player.voices)
            if (voice->fadingOut && voice->note >= 0
                && std::find (generations.begin(), generations.end(), voice->fadeGeneration) == generations.end())
                generations.push_back (voice->fadeGeneration);
        generationsAtOnce = std::max (generationsAtOnce, static_cast<int> (generations.size()));
    }

    for (int i = 0; i < 4 * fadeFrames; ++i)
        renderWatchingVoices();

    ASSERT_GE (generationsAtOnce, 3) << "the changes never overlapped";
    EXPECT_EQ (cuts, 0) << "voices ended without their fade";

    // Once every fade is over, nothing of the replaced tables is left.
    for (auto& voice : player.voices)
        EXPECT_FALSE (voice->fadingOut);
}

//==============================================================================
// The render runs on a thread of its own, striking notes now and then, while another thread changes the model in
// quick succession: once the last change has returned and the render has run a block, the last model plays.
TEST (TableHandOverThread, TheModelChosenLastPlaysWhileTheRenderRunsThroughTheChanges)
{
    const Models models;
    CSynth synth (EngineTest::testSampleRate, WLF::DataKeys::instrumentId);
    auto& player = *synth.player;
    ASSERT_TRUE (models.load (synth, 0, 0.5f).ok);

    TestRandom random { 11 };
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE (round);
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };

        std::thread render ([&] {
            for (int block = 0; ! stop.load(); ++block)
            {
                if (block % 7 == 0)
                    strikeChord (player);
                if (block % 7 == 4)
                    for (unsigned char key : { 48, 55, 60, 64, 67 })
                    {
                        const unsigned char message[3] = { 0x80, key, 0 };
                        player.ProcessMidi (message, 3);
                    }
                for (int i = 0; i < blockFrames; ++i)
                    renderFrame (player);
                blocks.fetch_add (1);
            }
        });

        int lastModel = 0;
        float lastSetting = 0.0f;
        for (int change = 0; change < 30; ++change)
        {
            lastModel = static_cast<int> (random.unit() * numModels) % numModels;
            lastSetting = settingOfChange (change + round);
            ASSERT_TRUE (models.load (synth, lastModel, lastSetting).ok);
            std::this_thread::sleep_for (std::chrono::microseconds (static_cast<int> (random.unit() * 2000.0f)));
        }

        // Two whole blocks begun after the last change returned.
        const int returnedAt = blocks.load();
        while (blocks.load() < returnedAt + 2)
            std::this_thread::yield();
        stop = true;
        render.join();

        expectInPlace (synth, models, lastModel, lastSetting);
    }
}

//==============================================================================
// The sustain pedal held through a change, whether the new tables go in place at once (nothing sounding) or at
// the render's next call (notes sounding): a chord struck after it and let go keeps sounding until the pedal
// lifts.
TEST (TableHandOverPedal, APedalHeldThroughAChangeStillSustainsTheNextChord)
{
    const Models models;
    for (const bool sounding : { false, true })
    {
        SCOPED_TRACE (sounding ? "notes sounding at the change" : "nothing sounding at the change");
        CSynth synth (EngineTest::testSampleRate, WLF::DataKeys::instrumentId);
        auto& player = *synth.player;
        ASSERT_TRUE (models.load (synth, 0, 0.5f).ok);

        const unsigned char pedalDown[3] = { 0xB0, 64, 127 };
        player.ProcessMidi (pedalDown, 3);
        if (sounding)
            strikeChord (player);
        for (int i = 0; i < 2000; ++i)
            renderFrame (player);

        ASSERT_TRUE (models.load (synth, 1, 0.5f).ok);
        for (int i = 0; i < 2000; ++i)
            renderFrame (player);
        ASSERT_EQ (player.dataFilePath, models.path (1));

        strikeChord (player);
        for (unsigned char key : { 48, 55, 60, 64, 67 })
        {
            const unsigned char keyUp[3] = { 0x80, key, 0 };
            player.ProcessMidi (keyUp, 3);
        }
        for (int i = 0; i < 2000; ++i)
            renderFrame (player);

        int held = 0;
        for (auto& voice : player.voices)
            held += voice->note >= 0 && voice->triggerType == WLF_Player::triggerAttack && ! voice->fadingOut
                        && voice->ampEnvelope.state != CAHDSRenv::stateRelease ? 1 : 0;
        EXPECT_EQ (held, 5) << "the chord was damped although the pedal is down";

        const unsigned char pedalUp[3] = { 0xB0, 64, 0 };
        player.ProcessMidi (pedalUp, 3);
        for (auto& voice : player.voices)
        {
            if (voice->note >= 0 && voice->triggerType == WLF_Player::triggerAttack && ! voice->fadingOut)
            {
                EXPECT_EQ (voice->ampEnvelope.state, CAHDSRenv::stateRelease) << "lifting the pedal left a note sounding";
            }
        }
    }
}

//==============================================================================
// A load that finds nothing sounding puts its tables in place itself, holding the render off for that moment, and
// waits for a render already inside to leave first. What that render calls meanwhile (a key or the pedal between
// two frames) goes in with it: refused, it would be lost, and a pedal lifted then would stay down on the new model.
TEST (TableHandOverHeldOff, MessagesOfARenderAlreadyInsideGoInWhileALoadWaitsForIt)
{
    const Models models;
    CSynth synth (EngineTest::testSampleRate, WLF::DataKeys::instrumentId);
    auto& player = *synth.player;
    ASSERT_TRUE (models.load (synth, 0, 0.5f).ok);

    // The pedal down, and nothing sounding any more (its noise has ended).
    const unsigned char pedalDown[3] = { 0xB0, 64, 127 };
    player.ProcessMidi (pedalDown, 3);
    const auto anySounding = [&player] {
        return std::any_of (player.voices.begin(), player.voices.end(), [] (const auto& v) { return v->note >= 0; });
    };
    for (int i = 0; i < 60 * (int) EngineTest::testSampleRate && anySounding(); ++i)
        renderFrame (player);
    ASSERT_FALSE (anySounding());
    renderFrame (player); // which tells the loader that nothing sounds
    ASSERT_TRUE (player.damperDown);

    std::thread loader;
    struct JoinAtEnd
    {
        std::thread& thread;
        ~JoinAtEnd()
        {
            if (thread.joinable())
                thread.join();
        }
    } joinAtEnd { loader };
    {
        const WLF_Player::RenderScope render (player);
        ASSERT_TRUE (render.entered());
        loader = std::thread ([&] { models.load (synth, 1, 0.5f); });

        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (1);
        while (! player.renderHeldOff.load() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        ASSERT_TRUE (player.renderHeldOff.load()) << "the load never came to put its tables in place";

        // Struck and let go, then the pedal lifted, all while the load waits for this render.
        const unsigned char messages[][3] = { { 0x90, 60, 100 }, { 0x80, 60, 0 }, { 0xB0, 64, 0 } };
        for (const auto& message : messages)
            player.ProcessMidi (message, 3);

        EXPECT_FALSE (player.damperDown) << "the pedal lifted while the load waited was refused";
        EXPECT_FALSE (player.keyDown[60]);
        const auto sounding = std::find_if (player.voices.begin(), player.voices.end(), [] (const auto& v) { return v->note == 60; });
        ASSERT_NE (sounding, player.voices.end()) << "the key struck while the load waited was refused";
        EXPECT_EQ ((*sounding)->ampEnvelope.state, CAHDSRenv::stateRelease) << "its key-up was refused";
    }
    loader.join();

    for (int i = 0; i < 200; ++i)
        renderFrame (player);
    EXPECT_EQ (player.dataFilePath, models.path (1));
    EXPECT_FALSE (player.damperDown) << "the pedal is down on the new model";
}
