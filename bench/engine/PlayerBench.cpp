// Cost of one engine output frame (control tick share, voice pool scan and every sounding voice), and of
// one note start with its voice choice.

#include "CSynth.h"
#include "WLF_DataKeys.h"
#include "support/DataFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
    constexpr float kRate = 44100.0f;

    // Writes a one-zone, one-sample instrument file, loads it into a CSynth at kRate, and deletes
    // the file when it is destroyed.
    struct LoadedSynth
    {
        // The process id in the name keeps benchmark processes that run at the same time from
        // sharing one file.
        std::string path = "/tmp/corvala-bench-" + std::to_string (::getpid()) + ".bin";
        std::unique_ptr<CSynth> synth = std::make_unique<CSynth> (kRate, WLF::DataKeys::instrumentId);

        LoadedSynth()
        {
            TestData::DataFileDescription description;
            TestData::ZoneDescription zone;
            zone.setFloat (TestData::ZoneOffset::AmpEnvD, 3.0f).setFloat (TestData::ZoneOffset::AmpEnvS, 0.3f)
                .setInt (TestData::ZoneOffset::FilterType, 5).setFloat (TestData::ZoneOffset::FiltCutoff, 0.6f);
            description.zones.push_back (zone);

            TestData::SampleDescription attack;
            attack.rootKey = 60;
            // 441000 frames per channel, ten seconds at kRate.
            attack.leftFloat.assign (10 * 44100, 0.1f);
            attack.rightFloat.assign (10 * 44100, -0.1f);
            description.samples.push_back (attack);

            TestData::DataFileWriter::writeFile (path, description);
            synth->LoadInstrument (path, {});
        }

        ~LoadedSynth() { std::remove (path.c_str()); }

        // Sends one three-byte MIDI message straight to the player, with no host buffer in
        // between.
        void midi (unsigned char status, unsigned char note, unsigned char velocity)
        {
            const unsigned char message[3] = { status, note, velocity };
            synth->player->ProcessMidi (message, 3);
        }
    };

    void RenderFrameWithVoices (benchmark::State& state)
    {
        LoadedSynth loaded;

        // Strikes range(0) notes at velocity 100 on keys 30 to 89, wrapping after 60, so the
        // 64-note run strikes keys 30 to 33 a second time.
        for (int i = 0; i < state.range (0); ++i)
            loaded.midi (0x90, static_cast<unsigned char> (30 + i % 60), 100);

        float buses[WLF_Player::numOutputBuses][2] = {};

        for (auto _ : state)
        {
            // Only bus 0 is cleared before each frame, and only its left sample is kept from being
            // optimised away.
            buses[0][0] = buses[0][1] = 0.0f;
            loaded.synth->player->RenderFrame (buses);
            benchmark::DoNotOptimize (buses[0][0]);
        }
    }

    void NoteOnAndOff (benchmark::State& state)
    {
        LoadedSynth loaded;
        unsigned char note = 30;

        for (auto _ : state)
        {
            // Each iteration starts a note and releases it straight away, so the figure covers a
            // note-on and its note-off together.
            loaded.midi (0x90, note, 100);
            loaded.midi (0x80, note, 64);
            // The key climbs from 30 to 90 and then wraps back to 30, cycling through 61 keys.
            note = static_cast<unsigned char> (note >= 90 ? 30 : note + 1);
        }
    }
}

BENCHMARK (RenderFrameWithVoices)->Arg (0)->Arg (16)->Arg (64);
BENCHMARK (NoteOnAndOff);
