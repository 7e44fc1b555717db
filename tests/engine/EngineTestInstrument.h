#pragma once

#include "CSynth.h"
#include "WLF_DataKeys.h"
#include "support/DataFileWriter.h"
#include "support/TestRandom.h"

#include <atomic>
#include <cmath>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Small instruments written to temporary data files, and an engine loaded from them, for the player,
// loader and stress tests.
namespace EngineTest
{
    inline constexpr float testSampleRate = 44100.0f;

    /** A temporary file path unique to this process and call; the file is removed with the object. */
    class TempFile
    {
    public:
        TempFile()
        {
            static std::atomic<int> counter { 0 };
            path = (std::filesystem::temp_directory_path()
                    / ("corvala-engine-" + std::to_string (::getpid()) + "-" + std::to_string (counter++) + ".bin")).string();
        }

        ~TempFile()
        {
            std::error_code ignored;
            std::filesystem::remove (path, ignored);
        }

        std::string path;
    };

    /** A short sample of constant frames. */
    inline TestData::SampleDescription makeSample (int trigger, int rootKey = 60, int frames = 4000, float value = 0.25f)
    {
        TestData::SampleDescription sample;
        sample.triggerType = trigger;
        sample.rootKey = rootKey;
        sample.leftFloat.assign (static_cast<size_t> (frames), value);
        return sample;
    }

    /** Fills frames with seeded white noise in [-0.5, 0.5): a strike that excites every partial alike. */
    inline void fillWithNoise (std::vector<float>& frames, std::uint32_t seed)
    {
        TestRandom random { seed };
        for (auto& frame : frames)
            frame = random.unit() - 0.5f;
    }

    /** One full-range zone with a 0.2 s release and a level that follows velocity, and one attack, one release, one pedal-down and one pedal-up
        sample (record indices 0, 1, 2, 3).
    */
    inline TestData::DataFileDescription makeBasicInstrument()
    {
        TestData::DataFileDescription description;
        TestData::ZoneDescription zone;
        zone.setFloat (TestData::ZoneOffset::AmpEnvR, 0.2f).setFloat (TestData::ZoneOffset::FiltEnvR, 0.2f);
        zone.setFloat (TestData::ZoneOffset::AmpVelocity, 1.0f);
        description.zones.push_back (zone);
        description.samples.push_back (makeSample (0));
        description.samples.push_back (makeSample (1));
        description.samples.push_back (makeSample (2, 30));
        description.samples.push_back (makeSample (3, 31));
        return description;
    }

    /** An engine and the data file it was loaded from. */
    struct LoadedEngine
    {
        /** An engine at testSampleRate. */
        LoadedEngine() = default;

        /** An engine at another sample rate. */
        explicit LoadedEngine (float sampleRate)
            : synth (std::make_unique<CSynth> (sampleRate, WLF::DataKeys::instrumentId))
        {
        }

        TempFile file;
        std::unique_ptr<CSynth> synth = std::make_unique<CSynth> (testSampleRate, WLF::DataKeys::instrumentId);
        WLF_LoadResult result;

        WLF_Player& player() { return *synth->player; }

        /** Writes the description and loads it; engine parameters at 0.5. */
        bool load (const TestData::DataFileDescription& description)
        {
            const auto error = TestData::DataFileWriter::writeFile (file.path, description);

            if (! error.empty())
            {
                result = { false, error };
                return false;
            }

            result = synth->LoadInstrument (file.path, [] (const std::string&) { return 0.5f; });
            return result.ok;
        }

        void midi (unsigned char status, unsigned char data1, unsigned char data2)
        {
            const unsigned char message[3] = { status, data1, data2 };
            synth->player->ProcessMidi (message, 3);
        }

        /** Renders frames and returns the sum of |left| over bus 0 to 3. */
        float render (int frames)
        {
            float total = 0.0f;

            for (int i = 0; i < frames; ++i)
            {
                float buses[WLF_Player::numOutputBuses][2] = {};
                synth->player->RenderFrame (buses);

                for (int b = 0; b < 4; ++b)
                    total += std::abs (buses[b][0]);
            }

            return total;
        }

        /** Renders one frame and returns the sum of the left channels of bus 0 to 3 (the engine's mono mix). */
        float renderFrame()
        {
            float buses[WLF_Player::numOutputBuses][2] = {};
            synth->player->RenderFrame (buses);
            return buses[0][0] + buses[1][0] + buses[2][0] + buses[3][0];
        }

        /** Renders well past the fade with which voices end when another instrument is taken up; the sum of
            |left| over bus 0 to 3, as render gives. */
        float renderPastModelChangeFade()
        {
            return render (static_cast<int> (4.0f * WLF_Player::modelChangeFadeSeconds * synth->player->sampleRate) + 2);
        }

        /** Index of the sample record a voice plays, -1 for none. */
        int sampleIndexOf (const WLF_Voice& voice)
        {
            auto& records = *synth->player->samples;

            if (voice.sample == nullptr || records.empty() || voice.sample < &records.front() || voice.sample > &records.back())
                return -1;

            return static_cast<int> (voice.sample - &records.front());
        }

        int soundingVoices()
        {
            int count = 0;

            for (auto& voice : synth->player->voices)
                count += voice->note >= 0 ? 1 : 0;

            return count;
        }
    };
}
