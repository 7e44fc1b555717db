#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** One channel message of a standard MIDI file, placed on an absolute time in seconds. */
struct TimedMidiMessage
{
    double seconds = 0.0;
    uint8_t bytes[3] {};
    int size = 0;
};

/**
    Reads a standard MIDI file (format 0 or 1) into a time-ordered list of channel messages, following tempo
    changes. Meta and system-exclusive events are skipped. Returns false with a message on malformed input.
*/
bool readMidiFile (const std::string& path, std::vector<TimedMidiMessage>& out, std::string& error);

/** The same, from bytes in memory. */
bool parseMidiBytes (const std::vector<uint8_t>& data, std::vector<TimedMidiMessage>& out, std::string& error);
