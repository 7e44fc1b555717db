// libFuzzer target: loads a fuzzed instrument data file into the engine and, when the loader accepts it,
// plays notes, pedal and bends through it for a few hundred frames. Any crash, sanitizer report or runaway
// allocation is a finding; a refused file is the expected outcome for most inputs.

#include "CSynth.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
    constexpr float kSampleRate = 44100.0f;
    constexpr int kFramesPerNote = 60;

    // Built once: constructing the voice pool is far slower than one load.
    CSynth& engine()
    {
        // Identifier 0 accepts any file, so the fuzzer need not discover the instrument's identifier.
        static auto synth = std::make_unique<CSynth> (kSampleRate, 0);
        return *synth;
    }

    const std::string& scratchPath()
    {
        static const std::string path = "/tmp/corvala-fuzz-" + std::to_string (::getpid()) + ".bin";
        return path;
    }

    void send (WLF_Player& player, unsigned char status, unsigned char data1, unsigned char data2)
    {
        const unsigned char message[3] = { status, data1, data2 };
        player.ProcessMidi (message, 3);
    }

    void render (WLF_Player& player, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            float buses[WLF_Player::numOutputBuses][2] = {};
            player.RenderFrame (buses);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    {
        std::ofstream out (scratchPath(), std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));
    }

    CSynth& synth = engine();
    const auto result = synth.LoadInstrument (scratchPath(), [] (const std::string&) { return 0.5f; });

    if (! result.ok)
        return 0;

    WLF_Player& player = *synth.player;
    const unsigned char notes[] = { 21, 60, 60, 64, 108, 0, 127 };

    send (player, 0xB0, 1, 127);
    send (player, 0xD0, 100, 0);
    send (player, 0xE0, 0x7F, 0x7F);

    for (unsigned char note : notes)
    {
        send (player, 0x90, note, 100);
        render (player, kFramesPerNote);
    }

    send (player, 0xB0, 64, 127);
    send (player, 0x80, 60, 20);
    send (player, 0xE0, 0x00, 0x00);
    render (player, kFramesPerNote);
    send (player, 0xB0, 64, 0);
    render (player, kFramesPerNote);

    for (unsigned char note : notes)
        send (player, 0x80, note, 64);

    render (player, kFramesPerNote);
    player.AllSoundsOff();
    return 0;
}
