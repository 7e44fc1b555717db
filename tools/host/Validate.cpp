// The validation battery: what a careful host checks before it trusts a plug-in with a session.

#include "Validate.h"

#include "CorvalaRequests.h"
#include "VstPlugin.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
constexpr float peakLimit = 3.98107f;        // +12 dBFS
constexpr float silenceLimit = 1.0e-5f;      // -100 dBFS: room for anti-denormal noise, none for a sound
constexpr int largestBlock = 4096;
constexpr int guardFrames = 64;              // frames past the block that the plug-in must leave alone
constexpr float guardValue = 1234.5f;
constexpr float valueTolerance = 1.0e-6f;    // a stored value read back through text may lose its last bit
constexpr int groupTimeoutSeconds = 600;    // only against a hang: a checked build on a busy machine is slow
constexpr int largestProgramCount = 128;     // programs looked at one by one; banks beyond are sampled no further

const double sampleRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
const int blockSizes[] = { 1, 32, 64, 441, 512, 1024, 4096 };

//==============================================================================
/** The child's side of the report: one line per step, written to the pipe the parent reads. */
class Report
{
public:
    explicit Report (int pipeFd) : fd (pipeFd) {}

    /** Reports a passed step, with an optional note in brackets. */
    void pass (const std::string& step, const std::string& note = {})
    {
        write ("PASS " + step + (note.empty() ? std::string() : " (" + note + ")"));
    }

    /** Reports a failed step and why. */
    void fail (const std::string& step, const std::string& why) { write ("FAIL " + step + ": " + why); }

    /** Passes the step when `why` is empty, fails it otherwise. */
    void result (const std::string& step, const std::string& why, const std::string& note = {})
    {
        if (why.empty())
            pass (step, note);
        else
            fail (step, why);
    }

private:
    void write (std::string line)
    {
        // Text from the plug-in (names, display text) may hold anything; one step stays one line.
        for (auto& c : line)
            if ((unsigned char) c < 0x20 || c == 0x7f)
                c = '?';
        line += '\n';
        for (size_t done = 0; done < line.size();)
        {
            const auto n = ::write (fd, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            done += (size_t) n;
        }
    }

    int fd;
};

std::string decibels (float magnitude)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%+.1f dBFS", 20.0 * std::log10 (std::max ((double) magnitude, 1.0e-12)));
    return text;
}

std::string number (double v)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%g", v);
    return text;
}

//==============================================================================
VstMidiEvent midiEvent (int deltaFrames, int status, int data1, int data2)
{
    VstMidiEvent ev {};
    ev.type = kVstMidiType;
    ev.byteSize = sizeof (VstMidiEvent);
    ev.deltaFrames = deltaFrames;
    ev.midiData[0] = (char) status;
    ev.midiData[1] = (char) data1;
    ev.midiData[2] = (char) data2;
    return ev;
}

/** A firmly played chord from bass to treble, the loudest key at full velocity. */
std::vector<VstMidiEvent> chord (bool on)
{
    const std::pair<int, int> keys[] = { { 36, 127 }, { 60, 100 }, { 64, 100 }, { 91, 100 } };
    std::vector<VstMidiEvent> events;
    for (auto [note, velocity] : keys)
        events.push_back (midiEvent (0, on ? 0x90 : 0x80, note, on ? velocity : 0));
    return events;
}

const char* const chordKeys = "keys 36, 60, 64 and 91";

/** One event that will reach the plug-in at an absolute frame of a span. */
struct Scheduled
{
    int64_t frame;
    VstMidiEvent event;
};

std::vector<Scheduled> at (int64_t frame, const std::vector<VstMidiEvent>& events)
{
    std::vector<Scheduled> out;
    for (auto e : events)
        out.push_back ({ frame, e });
    return out;
}

std::vector<Scheduled> operator+ (std::vector<Scheduled> a, const std::vector<Scheduled>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

//==============================================================================
/** One started instance with its own buffers; renders blocks and checks what comes out. */
class Instance
{
public:
    /** Loads and starts an instance; false with `error` set when it cannot. */
    bool open (const std::string& path, double rate, int block, std::string& error)
    {
        if (! plugin.load (path, error))
            return false;
        plugin.start (rate, block);
        const size_t channels = (size_t) std::max ({ plugin.effect->numInputs, plugin.effect->numOutputs, 1 });
        in.assign (channels, std::vector<float> (largestBlock + guardFrames, 0.0f));
        out.assign (channels, std::vector<float> (largestBlock + guardFrames, 0.0f));
        inPtrs.clear();
        outPtrs.clear();
        for (size_t c = 0; c < channels; ++c)
        {
            inPtrs.push_back (in[c].data());
            outPtrs.push_back (out[c].data());
        }
        return true;
    }

    AEffect* effect() const { return plugin.effect; }

    /**
        Renders one block of silent input with `events`. Returns why the output is unacceptable (a non-finite
        sample, a write past the block, or with `limitPeak` a sample above +12 dBFS), or an empty string.
    */
    std::string render (int frames, const std::vector<VstMidiEvent>& events = {}, bool limitPeak = true)
    {
        const int outputs = std::max (effect()->numOutputs, 0);
        for (auto& c : in)
            std::fill (c.begin(), c.begin() + frames, 0.0f);
        for (int c = 0; c < outputs; ++c)
        {
            std::fill (out[(size_t) c].begin(), out[(size_t) c].begin() + frames, 0.0f);
            std::fill (out[(size_t) c].begin() + frames, out[(size_t) c].end(), guardValue);
        }

        plugin.processBlock (events, inPtrs.data(), outPtrs.data(), frames);

        peak = 0.0f;
        int64_t peakFrame = 0;
        for (int c = 0; c < outputs; ++c)
        {
            const auto& channel = out[(size_t) c];
            for (int i = 0; i < frames; ++i)
            {
                const float v = channel[(size_t) i];
                if (! std::isfinite (v))
                    return std::string (std::isnan (v) ? "NaN" : "infinity") + " at frame " + std::to_string (framesRendered + i)
                           + " of output " + std::to_string (c);
                if (std::abs (v) > peak)
                {
                    peak = std::abs (v);
                    peakFrame = framesRendered + i;
                }
            }
            for (int i = frames; i < frames + guardFrames; ++i)
                if (channel[(size_t) i] != guardValue)
                    return "wrote past the end of a " + std::to_string (frames) + "-frame block on output " + std::to_string (c);
        }
        framesRendered += frames;

        if (limitPeak && peak > peakLimit)
            return "a sample reached " + decibels (peak) + " at frame " + std::to_string (peakFrame);
        return {};
    }

    /**
        Renders `total` frames in blocks whose sizes come from `nextBlock`, delivering each scheduled event in the
        block it falls in. Sets `spanPeak` to the largest magnitude seen. Returns why it failed, or empty.
    */
    std::string renderSpan (int64_t total, const std::function<int()>& nextBlock, const std::vector<Scheduled>& events = {},
                            bool limitPeak = true)
    {
        spanPeak = 0.0f;
        std::vector<VstMidiEvent> blockEvents;
        for (int64_t start = 0; start < total;)
        {
            const int frames = (int) std::min<int64_t> (std::clamp (nextBlock(), 1, largestBlock), total - start);
            blockEvents.clear();
            for (const auto& s : events)
                if (s.frame >= start && s.frame < start + frames)
                {
                    blockEvents.push_back (s.event);
                    blockEvents.back().deltaFrames = (int) (s.frame - start);
                }
            const auto why = render (frames, blockEvents, limitPeak);
            if (! why.empty())
                return why;
            spanPeak = std::max (spanPeak, peak);
            start += frames;
        }
        return {};
    }

    /** Renders `seconds` of audio in fixed blocks. */
    std::string renderSeconds (double seconds, int block, const std::vector<Scheduled>& events = {}, bool limitPeak = true)
    {
        const auto total = (int64_t) std::llround (seconds * VstPlugin::hostSampleRate);
        return renderSpan (total, [block] { return block; }, events, limitPeak);
    }

    /** Every parameter's value as the plug-in reports it. */
    std::vector<float> parameters() const
    {
        std::vector<float> values;
        for (int i = 0; i < effect()->numParams; ++i)
            values.push_back (effect()->getParameter (effect(), i));
        return values;
    }

    std::string parameterName (int index) { return plugin.getString (effGetParamName, index); }

    /** The chunk as the plug-in hands it out, copied at once (the plug-in owns the memory). */
    std::vector<char> chunk (bool programOnly)
    {
        void* data = nullptr;
        const auto size = plugin.dispatch (effGetChunk, programOnly ? 1 : 0, 0, &data);
        if (size <= 0 || data == nullptr)
            return {};
        return std::vector<char> ((const char*) data, (const char*) data + size);
    }

    void setChunk (bool programOnly, std::vector<char> data)
    {
        plugin.dispatch (effSetChunk, programOnly ? 1 : 0, (VstIntPtr) data.size(), data.data());
    }

    VstPlugin plugin;
    float peak = 0.0f, spanPeak = 0.0f;
    int64_t framesRendered = 0;

private:
    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPtrs, outPtrs;
};

/**
    Why a render that played notes is unacceptable for its silence: an instrument (a plug-in that calls itself a
    synth) must sound when it plays the chord. `what` says what was rendered; `peak` is the render's loudest sample.
    Empty when it sounded, or when the plug-in is no instrument.
*/
std::string silentWhilePlaying (const Instance& inst, float peak, const std::string& what)
{
    if ((inst.effect()->flags & effFlagsIsSynth) == 0 || peak > silenceLimit)
        return {};
    return what + " with the chord (" + chordKeys + ") came back silent (peak " + decibels (peak) + ")";
}

/** A value getParameter may report: a number within 0..1. */
std::string checkReportedValue (Instance& inst, int index)
{
    const float v = inst.effect()->getParameter (inst.effect(), index);
    if (std::isfinite (v) && v >= 0.0f && v <= 1.0f)
        return {};
    return "parameter " + std::to_string (index) + " (" + inst.parameterName (index) + ") reports " + number (v);
}

std::string compareParameters (Instance& inst, const std::vector<float>& expected, const std::vector<float>& actual)
{
    if (expected.size() != actual.size())
        return "the parameter count changed from " + std::to_string (expected.size()) + " to " + std::to_string (actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        if (! (std::abs (expected[i] - actual[i]) <= valueTolerance))
            return "parameter " + std::to_string (i) + " (" + inst.parameterName ((int) i) + ") was " + number (expected[i])
                   + " and came back as " + number (actual[i]);
    return {};
}

std::string compareChunks (const std::vector<char>& set, const std::vector<char>& got)
{
    if (set == got)
        return {};
    size_t first = 0;
    while (first < set.size() && first < got.size() && set[first] == got[first])
        ++first;
    return "the chunk read back differs from the one set (" + std::to_string (set.size()) + " bytes set, "
           + std::to_string (got.size()) + " read, first difference at byte " + std::to_string (first) + ")";
}

/** Non-empty, valid UTF-8, no control characters, not only spaces. */
bool isPrintableText (const std::string& text)
{
    bool visible = false;
    for (size_t i = 0; i < text.size();)
    {
        const auto c = (unsigned char) text[i];
        int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (length == 0 || i + (size_t) length > text.size())
            return false;
        for (int k = 1; k < length; ++k)
            if (((unsigned char) text[i + (size_t) k] >> 6) != 0x2)
                return false;
        if (length == 1 && (c < 0x20 || c == 0x7f))
            return false;
        visible = visible || c != ' ';
        i += (size_t) length;
    }
    return visible;
}

/** Settles, expects silence without notes, then plays the chord and lets it ring out. */
std::string settleListenAndPlay (Instance& inst, const std::function<int()>& nextBlock)
{
    const double rate = VstPlugin::hostSampleRate;
    const auto frames = [rate] (double seconds) { return (int64_t) std::llround (seconds * rate); };

    if (auto why = inst.renderSpan (frames (0.25), nextBlock); ! why.empty())
        return why;
    if (auto why = inst.renderSpan (frames (0.1), nextBlock); ! why.empty())
        return why;
    if (inst.spanPeak > silenceLimit)
        return "silence in gave " + decibels (inst.spanPeak) + " out with no notes playing";

    if (auto why = inst.renderSpan (frames (0.5), nextBlock, at (0, chord (true)) + at (frames (0.25), chord (false)));
        ! why.empty())
        return why;
    return silentWhilePlaying (inst, inst.spanPeak, "0.5 s");
}

//==============================================================================
// Lifecycle

void loadStep (const std::string& path, Report& report)
{
    Instance inst;
    std::string why;
    if (inst.open (path, 44100.0, 512, why))
    {
        auto* e = inst.effect();
        if (e->numParams < 0 || e->numPrograms < 0 || e->numInputs < 0 || e->numOutputs < 0)
            why = "negative counts in the effect";
        else if (e->processReplacing == nullptr)
            why = "no processReplacing";
        else
            why = inst.renderSeconds (0.05, 512);
    }
    report.result ("load and start", why);

    // An instrument with no model installed would fail every step that plays for that one reason; it is said once.
    if (why.empty())
        report.result ("piano model", CorvalaRequests::missingModel (inst.plugin),
                       CorvalaRequests::modelFolderOf (inst.plugin).empty() ? "skipped: the plug-in names no model folder" : "");
}

void lifecycleSteps (const std::string& path, Report& report)
{
    {
        const std::string step = "open and close 10 times";
        std::string why;
        for (int round = 0; round < 10 && why.empty(); ++round)
        {
            Instance inst;
            if (! inst.open (path, 44100.0, 512, why))
                break;
            why = inst.renderSeconds (0.02, 512, at (0, chord (true)));
            if (why.empty())
                why = silentWhilePlaying (inst, inst.spanPeak, "the first 0.02 s of a fresh instance");
            if (! why.empty())
                why = "round " + std::to_string (round + 1) + ": " + why;
            inst.plugin.close();
        }
        report.result (step, why);
    }

    {
        const std::string step = "two instances at once";
        Instance a, b;
        std::string why;
        if (a.open (path, 44100.0, 256, why) && b.open (path, 44100.0, 256, why))
        {
            // Interleaved block by block, as one host thread serving two tracks does.
            auto both = [&] (int blocks, bool notesToA, bool notesToB, bool bMustBeSilent) -> std::string
            {
                float peakA = 0.0f, peakB = 0.0f;
                for (int i = 0; i < blocks; ++i)
                {
                    const bool first = i == 0;
                    if (auto w = a.render (256, first && notesToA ? chord (true) : std::vector<VstMidiEvent> {}); ! w.empty())
                        return "first instance: " + w;
                    if (auto w = b.render (256, first && notesToB ? chord (true) : std::vector<VstMidiEvent> {}); ! w.empty())
                        return "second instance: " + w;
                    if (bMustBeSilent && b.peak > silenceLimit)
                        return "the second instance, given no notes, sounded at " + decibels (b.peak)
                               + " while the first one played";
                    peakA = std::max (peakA, a.peak);
                    peakB = std::max (peakB, b.peak);
                }
                const auto span = std::to_string (blocks) + " blocks of the ";
                if (auto w = notesToA ? silentWhilePlaying (a, peakA, span + "first instance") : std::string(); ! w.empty())
                    return w;
                return notesToB ? silentWhilePlaying (b, peakB, span + "second instance") : std::string();
            };
            why = both (43, false, false, false);
            if (why.empty())
                why = both (35, true, false, true);
            if (why.empty())
                why = both (35, true, true, false);
        }
        report.result (step, why);
    }
}

//==============================================================================
// Rendering at every rate and block size

void renderSteps (const std::string& path, double rate, Report& report)
{
    const std::string rateName = "render " + number (rate) + " Hz";
    for (int block : blockSizes)
    {
        Instance inst;
        std::string why;
        if (inst.open (path, rate, block, why))
            why = settleListenAndPlay (inst, [block] { return block; });
        report.result (rateName + ", block " + std::to_string (block), why,
                       why.empty() ? "peak " + decibels (inst.spanPeak) : std::string());
    }

    // Hosts announce a block size and then often render fewer frames: at loop ends, around automation points.
    const int announced = 1024;
    const int sizes[] = { 1024, 1, 17, 512, 1000, 64, 3, 1023, 256, 441, 2, 700, 128, 999 };
    size_t next = 0;
    Instance inst;
    std::string why;
    if (inst.open (path, rate, announced, why))
        why = settleListenAndPlay (inst, [&] { return sizes[next++ % std::size (sizes)]; });
    report.result (rateName + ", block size changing between calls", why);
}

//==============================================================================
// State and programs

void chunkRoundTrip (const std::string& path, Report& report, bool programOnly, const std::vector<char>& blob,
                     const std::vector<float>& expected)
{
    const std::string step = std::string ("state, ") + (programOnly ? "program" : "bank") + " chunk round trip";
    Instance fresh;
    std::string why;
    if (fresh.open (path, 44100.0, 512, why))
    {
        fresh.setChunk (programOnly, blob);
        why = fresh.renderSeconds (0.05, 512);
        if (why.empty())
            why = compareParameters (fresh, expected, fresh.parameters());
        if (why.empty())
            why = compareChunks (blob, fresh.chunk (programOnly));
    }
    report.result (step, why, why.empty() ? std::to_string (blob.size()) + " bytes" : std::string());
}

void programSteps (const std::string& path, Report& report)
{
    const std::string step = "programs recalled by the host";
    Instance inst;
    std::string why;
    if (! inst.open (path, 44100.0, 512, why))
        return report.fail (step, why);

    auto* e = inst.effect();
    const int count = std::min (e->numPrograms, largestProgramCount);
    if (count <= 0)
        return report.pass (step, "skipped: the plug-in has no programs");

    std::vector<std::vector<float>> recalled ((size_t) count);
    for (int p = 0; p < count && why.empty(); ++p)
    {
        const auto indexedName = inst.plugin.getString (effGetProgramNameIndexed, p);
        inst.plugin.dispatch (effSetProgram, 0, p);
        if (const auto current = (int) inst.plugin.dispatch (effGetProgram); current != p)
            why = "after selecting program " + std::to_string (p) + " the plug-in reports program " + std::to_string (current);
        else if (const auto name = inst.plugin.getString (effGetProgramName); name != indexedName)
            why = "program " + std::to_string (p) + " is listed as \"" + indexedName + "\" but calls itself \"" + name + "\"";
        else
            why = inst.renderSeconds (0.01, 512);
        recalled[(size_t) p] = inst.parameters();
    }

    // Recalled again in the other order, every program brings back the values it brought the first time.
    for (int p = count - 1; p >= 0 && why.empty(); --p)
    {
        inst.plugin.dispatch (effSetProgram, 0, p);
        why = inst.renderSeconds (0.01, 512);
        if (why.empty())
            if (auto differs = compareParameters (inst, recalled[(size_t) p], inst.parameters()); ! differs.empty())
                why = "program " + std::to_string (p) + " recalled twice: " + differs;
    }
    report.result (step, why, std::to_string (e->numPrograms) + " programs");
}

void stateSteps (const std::string& path, Report& report)
{
    Instance source;
    std::string why;
    if (! source.open (path, 44100.0, 512, why))
    {
        report.fail ("state", why);
        return;
    }

    auto* e = source.effect();
    if ((e->flags & effFlagsProgramChunks) == 0)
    {
        report.pass ("state, bank chunk round trip", "skipped: the plug-in sets no program chunks flag");
        report.pass ("state, program chunk round trip", "skipped: the plug-in sets no program chunks flag");
    }
    else
    {
        // Move every parameter to the far half of its range, so a value that is not saved shows, and a switch
        // of two positions flips too.
        for (int i = 0; i < e->numParams; ++i)
        {
            const float offset = 0.1f * (float) (i % 3);
            e->setParameter (e, i, e->getParameter (e, i) < 0.5f ? 0.9f - offset : 0.1f + offset);
        }
        why = source.renderSeconds (0.05, 512);
        if (! why.empty())
        {
            report.fail ("state", "while setting parameters: " + why);
            return;
        }
        const auto expected = source.parameters();
        const auto bank = source.chunk (false);
        const auto program = source.chunk (true);
        chunkRoundTrip (path, report, false, bank, expected);
        chunkRoundTrip (path, report, true, program, expected);
    }
}

//==============================================================================
// Parameter fuzzing and display text

/** Holds a chord and renders `blocks` blocks, calling `between` before each; finite output is all that is asked. */
std::string renderWhile (Instance& inst, int blocks, const std::function<std::string (int)>& between)
{
    for (int b = 0; b < blocks; ++b)
    {
        if (auto why = between (b); ! why.empty())
            return why;
        std::vector<VstMidiEvent> events;
        if (b % 40 == 0)
            events = chord (true);
        else if (b % 40 == 30)
            events = chord (false);
        if (auto why = inst.render (256, events, false); ! why.empty())
            return why;
    }
    return {};
}

void fuzzSteps (const std::string& path, Report& report)
{
    std::mt19937 random (0x5eed);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    {
        Instance inst;
        std::string why;
        if (inst.open (path, 48000.0, 256, why) && inst.effect()->numParams > 0)
        {
            auto* e = inst.effect();
            std::uniform_int_distribution<int> anyParameter (0, e->numParams - 1);
            std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
            why = renderWhile (inst, 150, [&] (int) {
                for (int k = 0; k < 4; ++k)
                {
                    const int index = anyParameter (random);
                    e->setParameter (e, index, anyValue (random));
                    if (auto w = checkReportedValue (inst, index); ! w.empty())
                        return w;
                }
                return std::string();
            });
        }
        report.result ("parameter fuzzing, random values", why);
    }

    const std::pair<const char*, std::vector<float>> hostile[] = { { "out-of-range", { -1.0f, 2.0f, 1.0e30f, -1.0e30f } },
                                                                 { "non-finite", { nan, inf, -inf } } };
    for (const auto& [kind, values] : hostile)
    {
        Instance inst;
        std::string why;
        if (inst.open (path, 48000.0, 256, why))
        {
            auto* e = inst.effect();
            // Every parameter gets every hostile value in turn, a few parameters per block.
            const int perBlock = 8;
            const int total = e->numParams * (int) values.size();
            const int blocks = std::max (60, (total + perBlock - 1) / perBlock + 20);
            why = renderWhile (inst, blocks, [&] (int b) {
                for (int k = b * perBlock; k < std::min (total, (b + 1) * perBlock); ++k)
                {
                    const int index = k % e->numParams;
                    const float value = values[(size_t) (k / e->numParams)];
                    e->setParameter (e, index, value);
                    if (auto w = checkReportedValue (inst, index); ! w.empty())
                        return w + " after being set to " + number (value);
                }
                return std::string();
            });
        }
        report.result (std::string ("parameter fuzzing, ") + kind + " values", why);
    }

    {
        Instance inst;
        std::string why;
        if (inst.open (path, 48000.0, 256, why))
        {
            auto* e = inst.effect();
            for (int i = 0; i < e->numParams && why.empty(); ++i)
                for (float v : { 0.0f, 0.5f, 1.0f })
                {
                    e->setParameter (e, i, v);
                    const auto text = inst.plugin.getString (effGetParamDisplay, i);
                    if (! isPrintableText (text))
                    {
                        why = "parameter " + std::to_string (i) + " (" + inst.parameterName (i) + ") at " + number (v)
                              + " shows \"" + text + "\"";
                        break;
                    }
                }
        }
        report.result ("parameter display text", why);
    }
}

//==============================================================================
// Another thread acting while the audio thread renders

/**
    Renders on an audio thread of its own, answering the process level `audioLevel` there (-1: the host's answer
    for every thread), while `work` runs once on this thread. Returns the first failure of either side.
*/
std::string renderDuring (Instance& inst, const std::function<std::string()>& work, int audioLevel = -1)
{
    std::atomic<bool> stop { false };
    std::string audioFailure;
    std::atomic<int> blocksRendered { 0 };
    std::atomic<bool> audioEnded { false };
    std::thread audio ([&] {
        VstPlugin::processLevelOnThisThread = audioLevel;
        for (int b = 0; ! stop.load(); ++b)
        {
            std::vector<VstMidiEvent> events;
            if (b % 40 == 0)
                events = chord (true);
            else if (b % 40 == 30)
                events = chord (false);
            audioFailure = inst.render (256, events, false);
            if (! audioFailure.empty())
                break;
            ++blocksRendered;
        }
        audioEnded = true;
    });

    // The work starts once the audio thread is rendering, so that all of it happens alongside a render.
    while (blocksRendered.load() == 0 && ! audioEnded.load())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    const auto workFailure = work();
    stop = true;
    audio.join();

    if (! audioFailure.empty())
        return "audio thread: " + audioFailure;
    return workFailure;
}

/** Renders on an audio thread of its own while `act` runs again and again on this thread, for about `seconds`. */
std::string renderAlongside (Instance& inst, double seconds, const std::function<std::string()>& act)
{
    return renderDuring (inst, [&] {
        std::string failure;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
        while (std::chrono::steady_clock::now() < end && failure.empty())
            failure = act();
        return failure;
    });
}

void threadSteps (const std::string& path, Report& report)
{
    std::mt19937 random (0xc0ffee);

    {
        Instance inst;
        std::string why;
        int switches = 0;
        if (inst.open (path, 48000.0, 256, why))
        {
            const int programs = std::max (inst.effect()->numPrograms, 1);
            std::uniform_int_distribution<int> anyProgram (0, programs - 1);
            why = renderAlongside (inst, 0.6, [&] {
                const int p = anyProgram (random);
                inst.plugin.dispatch (effSetProgram, 0, p);
                ++switches;
                if (const auto current = (int) inst.plugin.dispatch (effGetProgram); current != p)
                    return "after selecting program " + std::to_string (p) + " the plug-in reports " + std::to_string (current);
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
                return std::string();
            });
        }
        report.result ("program switching while rendering", why, why.empty() ? std::to_string (switches) + " switches" : "");
    }

    {
        Instance inst;
        std::string why;
        long changes = 0;
        if (inst.open (path, 48000.0, 256, why) && inst.effect()->numParams > 0)
        {
            auto* e = inst.effect();
            std::uniform_int_distribution<int> anyParameter (0, e->numParams - 1);
            std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
            why = renderAlongside (inst, 0.6, [&] {
                const int index = anyParameter (random);
                e->setParameter (e, index, anyValue (random));
                ++changes;
                return checkReportedValue (inst, index);
            });
            for (int i = 0; i < e->numParams && why.empty(); ++i)
                why = checkReportedValue (inst, i);
        }
        report.result ("parameter changes from a second thread while rendering", why,
                       why.empty() ? std::to_string (changes) + " changes" : "");
    }
}

//==============================================================================
// Every parameter through many values while another thread renders, as a strict validator tests thread safety

constexpr int valuesPerParameter = 500;
constexpr double parameterRunBoundSeconds = 60.0; // far beyond what it takes: only turns a hang into a failure
constexpr int calibrationPoints = 1000;
constexpr float roundingTolerance = 1.0e-5f;      // a value may come back through the parameter's own units

/** Why `reported` is not `set` as a parameter whose steps are at most `2 * halfStep` apart stores it, or empty. */
std::string checkApplied (float set, float reported, float halfStep)
{
    const bool inRange = std::isfinite (reported) && reported >= 0.0f && reported <= 1.0f;
    if (inRange && std::abs (reported - set) <= halfStep + roundingTolerance)
        return {};
    return "reports " + number (reported) + " after being set to " + number (set);
}

/**
    Learns how finely parameter `index` stores values: sets it to evenly spread values, one after another, and
    reads each back. Half the widest gap between the values it reported is how far a value read back may lie
    from the value set (half a step of a stepped parameter, half the spacing of the values set for a continuous
    one). A parameter that reports one value whatever it is set to, or a value beyond that, fails.
*/
std::string learnHalfStep (Instance& inst, int index, float& halfStep)
{
    auto* e = inst.effect();
    std::vector<std::pair<float, float>> readings;
    std::vector<float> reported;
    for (int k = 0; k <= calibrationPoints; ++k)
    {
        const float set = (float) k / (float) calibrationPoints;
        e->setParameter (e, index, set);
        readings.push_back ({ set, e->getParameter (e, index) });
        if (std::isfinite (readings.back().second))
            reported.push_back (readings.back().second);
    }

    const auto name = "parameter " + std::to_string (index) + " (" + inst.parameterName (index) + ") ";
    std::sort (reported.begin(), reported.end());
    if (reported.empty() || reported.back() - reported.front() <= roundingTolerance)
        return name + "reports " + number (readings.front().second) + " whatever it is set to";

    float widestGap = 0.0f;
    for (size_t i = 1; i < reported.size(); ++i)
        widestGap = std::max (widestGap, reported[i] - reported[i - 1]);
    halfStep = widestGap / 2.0f;
    for (auto [set, value] : readings)
        if (auto why = checkApplied (set, value, halfStep); ! why.empty())
            return name + why;
    return {};
}

/**
    The validator's parameter test: for every parameter in turn, many random values set one after another from
    the thread that opened the plug-in, answering the process level `settingLevel`, while an audio thread
    renders; after each, the plug-in must report the value set, to within half a step. The note says
    how long it took, and which parameter took longest.
*/
void parameterRunStep (const std::string& path, const std::string& step, int settingLevel, int audioLevel, Report& report)
{
    VstPlugin::processLevelOnThisThread = settingLevel;
    Instance inst;
    std::string why;
    if (! inst.open (path, 48000.0, 256, why))
        return report.fail (step, why);

    auto* e = inst.effect();
    std::vector<float> halfSteps ((size_t) std::max (e->numParams, 0), 0.0f);
    for (int i = 0; i < e->numParams && why.empty(); ++i)
        why = learnHalfStep (inst, i, halfSteps[(size_t) i]);
    if (! why.empty())
        return report.fail (step, "before rendering: " + why);

    using Clock = std::chrono::steady_clock;
    const auto seconds = [] (Clock::duration d) { return std::chrono::duration<double> (d).count(); };
    const auto start = Clock::now();
    const auto bound = start
                       + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (parameterRunBoundSeconds));
    int valuesSet = 0, slowest = -1;
    double slowestSeconds = 0.0;
    why = renderDuring (
        inst,
        [&] {
            std::mt19937 random (0x7a1e5);
            std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
            for (int i = 0; i < e->numParams; ++i)
            {
                const auto parameterStart = Clock::now();
                for (int n = 0; n < valuesPerParameter; ++n)
                {
                    if (Clock::now() > bound)
                        return "did not finish within " + number (parameterRunBoundSeconds) + " s: " + std::to_string (valuesSet)
                               + " of " + std::to_string (e->numParams * valuesPerParameter) + " values set, stuck at parameter "
                               + std::to_string (i) + " (" + inst.parameterName (i) + ")";
                    const float value = anyValue (random);
                    e->setParameter (e, i, value);
                    ++valuesSet;
                    if (auto w = checkApplied (value, e->getParameter (e, i), halfSteps[(size_t) i]); ! w.empty())
                        return "parameter " + std::to_string (i) + " (" + inst.parameterName (i) + ") " + w;
                }
                if (const auto took = seconds (Clock::now() - parameterStart); took > slowestSeconds)
                {
                    slowestSeconds = took;
                    slowest = i;
                }
            }
            return std::string();
        },
        audioLevel);

    char note[256];
    std::snprintf (note, sizeof (note), "%d values in %.2f s", valuesSet, seconds (Clock::now() - start));
    std::string noteText = note;
    if (slowest >= 0)
    {
        std::snprintf (note, sizeof (note), ", slowest parameter %d (%s) %.2f s", slowest, inst.parameterName (slowest).c_str(),
                       slowestSeconds);
        noteText += note;
    }
    report.result (step, why, noteText);
}

/** The setting thread as a host's interface thread (process level 1) and the audio thread as its audio thread. */
void parameterRunFromInterfaceThread (const std::string& path, Report& report)
{
    parameterRunStep (path, std::to_string (valuesPerParameter) + " random values of every parameter from the interface thread"
                      " while rendering", 1, 2, report);
}

/** A host that answers nothing (0) when asked for its process level, on any thread. */
void parameterRunWithoutProcessLevel (const std::string& path, Report& report)
{
    parameterRunStep (path, std::to_string (valuesPerParameter) + " random values of every parameter from a host without process"
                      " levels while rendering", 0, 0, report);
}

//==============================================================================
// Suspend and resume, host callbacks

void suspendSteps (const std::string& path, Report& report)
{
    Instance inst;
    std::string why;
    if (inst.open (path, 44100.0, 512, why))
    {
        const std::pair<double, int> settings[] = { { 96000.0, 256 }, { 48000.0, 1024 }, { 192000.0, 64 }, { 44100.0, 512 } };
        for (const auto& [rate, block] : settings)
        {
            // Notes still sounding when the host stops: the plug-in must pick up cleanly at the new rate.
            why = inst.renderSeconds (0.1, 512, at (0, chord (true)));
            if (! why.empty())
                break;
            inst.plugin.suspend();
            VstPlugin::hostSampleRate = rate;
            VstPlugin::hostBlockSize = block;
            inst.plugin.dispatch (effSetSampleRate, 0, 0, nullptr, (float) rate);
            inst.plugin.dispatch (effSetBlockSize, 0, block);
            inst.plugin.resume();
            why = inst.renderSeconds (0.25, block, at (0, chord (false)) + at (0, chord (true))
                                                       + at ((int64_t) (0.15 * rate), chord (false)));
            if (why.empty())
                why = silentWhilePlaying (inst, inst.spanPeak, "0.25 s in blocks of " + std::to_string (block));
            if (! why.empty())
            {
                why = "after resuming at " + number (rate) + " Hz: " + why;
                break;
            }
        }
    }
    report.result ("suspend and resume at a new sample rate", why);
}

void callbackSteps (const std::string& path, Report& report)
{
    const std::string step = "update display after a program change";
    Instance inst;
    std::string why;
    if (! inst.open (path, 44100.0, 512, why))
        return report.fail (step, why);
    if (inst.effect()->numPrograms <= 1)
        return report.pass (step, "skipped: the plug-in has one program");

    inst.renderSeconds (0.05, 512);
    // Plug-ins often tell the host from their own message thread a moment later; hosts keep idling meanwhile.
    const int before = VstPlugin::updateDisplayCalls.load();
    const int current = (int) inst.plugin.dispatch (effGetProgram);
    inst.plugin.dispatch (effSetProgram, 0, (current + 1) % inst.effect()->numPrograms);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (VstPlugin::updateDisplayCalls.load() == before && std::chrono::steady_clock::now() < end)
    {
        inst.plugin.dispatch (effEditIdle);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    report.result (step, VstPlugin::updateDisplayCalls.load() > before ? "" : "no audioMasterUpdateDisplay within 5 s");
}

//==============================================================================
/** Tallies the lines of every group and runs each group in a child process of its own. */
class Runner
{
public:
    Runner (std::string pluginPath, std::string groupFilter) : path (std::move (pluginPath)), filter (std::move (groupFilter)) {}

    using Group = std::function<void (const std::string&, Report&)>;

    /** Runs one group of steps in a child process; true when none of them failed. A group whose name does not
        hold the filter is passed over, unless `always`. */
    bool run (const std::string& group, const Group& body, bool always = false)
    {
        if (! always && group.find (filter) == std::string::npos)
            return true;
        const int failedBefore = failed;
        runChild (group, body);
        return failed == failedBefore;
    }

    /** Prints the summary and returns the exit status. */
    int finish()
    {
        std::printf ("%d passed, %d failed\n", passed, failed);
        std::fflush (stdout);
        return failed == 0 ? 0 : 1;
    }

private:
    void runChild (const std::string& group, const Group& body)
    {
        int fds[2];
        if (pipe (fds) != 0)
            return line ("FAIL " + group + ": cannot create a pipe");

        std::fflush (stdout);
        std::fflush (stderr);
        const pid_t child = fork();
        if (child < 0)
        {
            close (fds[0]);
            close (fds[1]);
            return line ("FAIL " + group + ": cannot start a child process");
        }

        if (child == 0)
        {
            // Whatever the plug-in prints goes to stderr, so stdout carries the report alone.
            close (fds[0]);
            dup2 (STDERR_FILENO, STDOUT_FILENO);
            Report report (fds[1]);
            body (path, report);
            std::fflush (stderr);
            // Skips static destructors: unloading is not under test, and some plug-ins crash there.
            _exit (0);
        }

        close (fds[1]);
        const bool finished = collect (fds[0]);
        close (fds[0]);

        if (! finished)
            kill (child, SIGKILL);
        int status = 0;
        while (waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }

        if (! finished)
            line ("FAIL " + group + ": did not finish within " + std::to_string (groupTimeoutSeconds) + " s");
        else if (WIFSIGNALED (status))
            line ("FAIL " + group + ": the plug-in crashed (signal " + std::to_string (WTERMSIG (status)) + ", "
                  + strsignal (WTERMSIG (status)) + ")");
        else if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            line ("FAIL " + group + ": the plug-in ended the process (status " + std::to_string (WEXITSTATUS (status)) + ")");
    }

    /** Echoes the child's lines until it closes the pipe; false when it runs out of time. */
    bool collect (int fd)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (groupTimeoutSeconds);
        std::string pending;
        for (;;)
        {
            using namespace std::chrono;
            const auto left = duration_cast<milliseconds> (end - steady_clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p { fd, POLLIN, 0 };
            const int ready = poll (&p, 1, (int) std::min<long long> (left, 1000));
            if (ready < 0 && errno != EINTR)
                return true;
            if (ready <= 0)
                continue;

            char buffer[4096];
            const auto n = read (fd, buffer, sizeof (buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                if (! pending.empty())
                    line (pending);
                return true;
            }
            pending.append (buffer, (size_t) n);
            for (auto newline = pending.find ('\n'); newline != std::string::npos; newline = pending.find ('\n'))
            {
                line (pending.substr (0, newline));
                pending.erase (0, newline + 1);
            }
        }
    }

    void line (const std::string& text)
    {
        if (text.rfind ("PASS ", 0) == 0)
            ++passed;
        else if (text.rfind ("FAIL ", 0) == 0)
            ++failed;
        std::printf ("%s\n", text.c_str());
        std::fflush (stdout);
    }

    std::string path, filter;
    int passed = 0, failed = 0;
};
} // namespace

int runValidation (const std::string& pluginPath, const std::string& groupFilter)
{
    // Most steps open, switch on and render on one thread, as fast as they can, as a batch renderer does; so the
    // battery answers the process-level question as such hosts do, with nothing (0). Were it to call that thread
    // its audio thread, an instrument would rightly not wait for its model there once it had rendered, and every
    // instance after the first would start its unpaced render in silence. Steps that need another answer give it
    // for their own threads.
    VstPlugin::processLevel = 0;
    Runner runner (pluginPath, groupFilter);
    // Nothing else can be learnt from a library that does not even give an instance, or from an instrument that has
    // nothing to play.
    if (! runner.run ("load", loadStep, true))
        return runner.finish();
    runner.run ("lifecycle", lifecycleSteps);
    for (double rate : sampleRates)
        runner.run ("render " + number (rate) + " Hz",
                    [rate] (const std::string& path, Report& report) { renderSteps (path, rate, report); });
    runner.run ("state", stateSteps);
    runner.run ("programs", programSteps);
    runner.run ("parameter fuzzing", fuzzSteps);
    runner.run ("threads", threadSteps);
    runner.run ("parameter thread safety, interface thread", parameterRunFromInterfaceThread);
    runner.run ("parameter thread safety, no process level", parameterRunWithoutProcessLevel);
    runner.run ("suspend and resume", suspendSteps);
    runner.run ("host callbacks", callbackSteps);
    return runner.finish();
}
