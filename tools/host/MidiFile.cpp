/*
 * Parses a standard MIDI file held in memory into channel messages stamped with absolute times in
 * seconds. The header chunk is checked first; then each "MTrk" chunk is walked with its own
 * bounded reader, which collects channel messages and tempo changes at absolute ticks and skips
 * other events. The events of all tracks are stably sorted by tick and converted to seconds by
 * summing tick deltas at the tempo in force. readMidiFile only loads a file and hands its bytes to
 * parseMidiBytes.
 */
#include "MidiFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace
{
// A cursor over `data` that stops at `end`; `be` reads n big-endian bytes without checking bounds,
// so every caller checks `has` first.
struct Reader
{
    const std::vector<uint8_t>& data;
    size_t pos = 0;
    size_t end = 0;

    bool has (size_t n) const { return pos + n <= end; }
    uint32_t be (int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | data[pos++];
        return v;
    }
    // Reads up to four 7-bit groups, a set high bit meaning more follow: bytes 0x81 0x00 give 128.
    // Fails when the data ends or a fifth byte would be needed.
    bool varLen (uint32_t& v)
    {
        v = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (! has (1))
                return false;
            const auto b = data[pos++];
            v = (v << 7) | (b & 0x7f);
            if (! (b & 0x80))
                return true;
        }
        return false;
    }
};

struct TickEvent
{
    uint64_t tick;
    int order;
    bool isTempo;
    uint32_t tempo;
    TimedMidiMessage message;
};

// Program change (0xc0) and channel pressure (0xd0) carry one data byte; every other channel
// message carries two.
int dataBytesFor (uint8_t status)
{
    switch (status & 0xf0)
    {
        case 0xc0:
        case 0xd0: return 1;
        default: return 2;
    }
}
} // namespace

bool parseMidiBytes (const std::vector<uint8_t>& data, std::vector<TimedMidiMessage>& out, std::string& error)
{
    Reader r { data, 0, data.size() };
    // 14 bytes: the tag, the 4-byte length and the six bytes read next.
    if (! r.has (14) || r.be (4) != 0x4d546864) // "MThd"
        return error = "not a standard MIDI file", false;

    const auto headerLength = r.be (4);
    if (headerLength < 6 || ! r.has (headerLength))
        return error = "bad MIDI header", false;

    r.be (2); // format: tracks are merged by time either way
    const auto numTracks = r.be (2);
    const auto division = r.be (2);
    // Skips any header bytes beyond the six read.
    r.pos += headerLength - 6;
    // A set high bit means SMPTE timing; zero would divide by zero in the tick conversion.
    if (division & 0x8000 || division == 0)
        return error = "SMPTE time division is not supported", false;

    std::vector<TickEvent> events;
    int order = 0;
    for (uint32_t t = 0; t < numTracks; ++t)
    {
        if (! r.has (8))
            return error = "truncated track header", false;
        const auto id = r.be (4);
        const auto length = r.be (4);
        if (! r.has (length))
            return error = "truncated track", false;

        const size_t trackEnd = r.pos + length;
        if (id != 0x4d54726b) // "MTrk": skip unknown chunks
        {
            r.pos = trackEnd;
            continue;
        }

        Reader tr { data, r.pos, trackEnd };
        uint64_t tick = 0;
        uint8_t running = 0;
        while (tr.has (1))
        {
            uint32_t delta = 0;
            if (! tr.varLen (delta) || ! tr.has (1))
                return error = "bad event time", false;
            tick += delta;

            // A byte without the high bit is data under running status, reusing the last channel
            // status; meta and system-exclusive events leave that status unchanged.
            uint8_t status = data[tr.pos];
            if (status & 0x80)
                ++tr.pos;
            else if (running)
                status = running;
            else
                return error = "data byte without status", false;

            if (status == 0xff)
            {
                if (! tr.has (1))
                    return error = "truncated meta event", false;
                const auto type = data[tr.pos++];
                uint32_t len = 0;
                if (! tr.varLen (len) || ! tr.has (len))
                    return error = "truncated meta event", false;
                // Microseconds per quarter note, in three bytes.
                if (type == 0x51 && len == 3)
                {
                    const auto tempo = (uint32_t) (data[tr.pos] << 16 | data[tr.pos + 1] << 8 | data[tr.pos + 2]);
                    events.push_back ({ tick, order++, true, tempo, {} });
                }
                tr.pos += len;
                // End of track: any bytes after it are skipped when `r.pos` moves to `trackEnd`.
                if (type == 0x2f)
                    break;
                continue;
            }
            if (status == 0xf0 || status == 0xf7)
            {
                uint32_t len = 0;
                if (! tr.varLen (len) || ! tr.has (len))
                    return error = "truncated system-exclusive event", false;
                tr.pos += len;
                continue;
            }

            running = status;
            const int n = dataBytesFor (status);
            if (! tr.has ((size_t) n))
                return error = "truncated channel event", false;

            TimedMidiMessage m;
            m.bytes[0] = status;
            for (int i = 0; i < n; ++i)
                m.bytes[1 + i] = data[tr.pos++] & 0x7f;
            m.size = 1 + n;
            events.push_back ({ tick, order++, false, 0, m });
        }
        r.pos = trackEnd;
    }

    // Stable, so events on the same tick keep the order they were read in, such as a tempo change
    // before a note.
    std::stable_sort (events.begin(), events.end(), [] (const TickEvent& a, const TickEvent& b) {
        return a.tick < b.tick;
    });

    double seconds = 0.0;
    uint64_t lastTick = 0;
    // 500000 microseconds per quarter note; with a division of 480 that is about 1.04 ms a tick.
    double secondsPerTick = 0.5 / division; // 120 BPM until told otherwise
    out.clear();
    for (const auto& e : events)
    {
        // Time is advanced before a tempo event is applied, so a new tempo only affects later
        // ticks: 480 ticks at the default 120 BPM with division 480 add 0.5 s.
        seconds += (double) (e.tick - lastTick) * secondsPerTick;
        lastTick = e.tick;
        if (e.isTempo)
        {
            // A tempo of zero is ignored and the previous tempo is kept.
            if (e.tempo > 0)
                secondsPerTick = e.tempo / 1.0e6 / division;
            continue;
        }
        auto m = e.message;
        m.seconds = seconds;
        out.push_back (m);
    }
    return true;
}

bool readMidiFile (const std::string& path, std::vector<TimedMidiMessage>& out, std::string& error)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return error = "cannot open " + path, false;

    // The whole file is read; an empty one fails the header check.
    std::vector<uint8_t> data ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    return parseMidiBytes (data, out, error);
}
