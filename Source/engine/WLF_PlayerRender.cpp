#include "WLF_Player.h"

#include "DSP_Utils.h"
#include "WLF_VoiceLanes.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The frame render and its control tick: modulation sources and routing, the LFOs, the mono glide and every
// sounding voice's pitch, cutoff, level and oscillator or string tuning.

namespace
{
    constexpr double kLn2 = 0.693147;
    constexpr float kMinOscillatorHz = 1.0f;
    constexpr float kMaxOscillatorHz = 20000.0f;
    constexpr float kMaxAmpLevel = 4.0f;
    constexpr double kOscillatorReferenceHz = 440.0;

    // Routing slots: source word and amount word.
    constexpr int kPitchA = 0, kPitchB = 1, kLevelA = 2, kLevelB = 3, kCutoffA = 4, kCutoffB = 5;
    constexpr int kLfo1Depth = 6, kLfo1Rate = 7, kLfo2Depth = 8, kLfo2Rate = 9;

    // An LFO increment as a phase step. The data file and the modulation feeding back into the LFOs can
    // ask for anything, including infinities: those become a standing LFO rather than an undefined cast.
    uint32_t toPhaseIncrement (double increment) noexcept
    {
        constexpr double limit = 4.0e18;

        if (! std::isfinite (increment))
            return 0;

        return static_cast<uint32_t> (static_cast<int64_t> (std::clamp (increment, -limit, limit)));
    }

    float finiteOrZero (float value) noexcept
    {
        return std::isfinite (value) ? value : 0.0f;
    }

    float oscillatorHz (double hz) noexcept
    {
        const auto f = static_cast<float> (hz);
        return std::isnan (f) ? kMinOscillatorHz : std::clamp (f, kMinOscillatorHz, kMaxOscillatorHz);
    }
}

void WLF_Player::RenderFrame (OutputBus* buses)
{
    if (buses == nullptr || ! enterRender())
        return;

    if (pendingChanges.load (std::memory_order_relaxed) != 0)
        applyPendingNow();

    if (++controlCounter >= samplesPerTick)
    {
        controlCounter = 0;
        ControlTick();
    }

    int32_t sounding = 0;

    for (auto& voicePointer : voices)
    {
        WLF_Voice& voice = *voicePointer;

        if (voice.note < 0)
            continue;

        ++sounding;
        float left = 0.0f, right = 0.0f;
        voice.ProcessSample (left, right);

        const int bus = voice.zone != nullptr ? voice.zone->outputBus : 0;

        if (bus >= 0 && bus < numOutputBuses)
        {
            buses[bus][0] += left;
            buses[bus][1] += right;
        }
    }

    peakSoundingVoices = std::max (peakSoundingVoices, sounding);
    activeVoices.store (sounding, std::memory_order_relaxed);
    leaveRender();
}

void WLF_Player::RenderBlock (float* const* busLeft, int numBuses, int numFrames)
{
    if (busLeft == nullptr)
        return;

    int done = 0;

    while (done < numFrames)
    {
        if (! enterRender())
            return;

        if (pendingChanges.load (std::memory_order_relaxed) != 0)
            applyPendingNow();

        if (++controlCounter >= samplesPerTick)
        {
            controlCounter = 0;
            ControlTick();
        }

        // Frames up to the next control tick: nothing but the voices themselves changes a voice in between,
        // and each frame's bus sums still gather the voices in the same order.
        const int segment = std::max (1, std::min (numFrames - done, samplesPerTick - controlCounter));
        controlCounter += segment - 1;
        int32_t sounding = 0;

        for (auto& voicePointer : voices)
            if (voicePointer->note >= 0)
                ++sounding;

        for (int start = 0; start < segment; start += WLF_VoiceLanes::maxFrames)
            renderVoices (busLeft, numBuses, done + start, std::min (WLF_VoiceLanes::maxFrames, segment - start));

        peakSoundingVoices = std::max (peakSoundingVoices, sounding);
        activeVoices.store (sounding, std::memory_order_relaxed);
        leaveRender();
        done += segment;
    }
}

void WLF_Player::renderVoices (float* const* busLeft, int numBuses, int offset, int numFrames) noexcept
{
    // The sine bodies render four at a time into the lanes' own buffers first; then every voice's output
    // goes into its bus in voice order, so each frame's sums gather the voices in the same order as ever.
    constexpr int lanes = WLF_VoiceLanes::numLanes;
    const int count = static_cast<int> (voices.size());
    int gathered = 0;

    for (int i = 0; i < count; ++i)
    {
        WLF_Voice& voice = *voices[static_cast<size_t> (i)];
        laneOfVoice[static_cast<size_t> (i)] = -1;

        if (voice.canRunSideBySide())
        {
            laneOfVoice[static_cast<size_t> (i)] = gathered;
            laneVoices[static_cast<size_t> (gathered++)] = &voice;
        }
    }

    // One body left over renders alone, as it would anyway.
    if (gathered % lanes == 1)
    {
        for (int i = count; --i >= 0;)
        {
            if (laneOfVoice[static_cast<size_t> (i)] == gathered - 1)
            {
                laneOfVoice[static_cast<size_t> (i)] = -1;
                break;
            }
        }

        --gathered;
    }

    for (int first = 0; first < gathered; first += lanes)
    {
        const auto at = static_cast<size_t> (first);
        WLF_VoiceLanes::render (laneVoices.data() + at, std::min (lanes, gathered - first), numFrames,
                                laneOutput.data() + at * WLF_VoiceLanes::maxFrames, laneFrames.data() + at);
    }

    for (int i = 0; i < count; ++i)
    {
        WLF_Voice& voice = *voices[static_cast<size_t> (i)];
        const int lane = laneOfVoice[static_cast<size_t> (i)];

        if (lane < 0 && voice.note < 0)
            continue;

        const int bus = voice.zone != nullptr ? voice.zone->outputBus : 0;
        float* out = bus >= 0 && bus < numBuses ? busLeft[bus] + offset : nullptr;

        if (lane < 0)
        {
            voice.ProcessBlock (out, numFrames);
            continue;
        }

        if (out == nullptr)
            continue;

        const int group = lane - lane % lanes;
        const float* rendered = laneOutput.data() + static_cast<size_t> (group) * WLF_VoiceLanes::maxFrames + (lane - group);
        const int frames = laneFrames[static_cast<size_t> (lane)];

        for (int f = 0; f < frames; ++f)
            out[f] += rendered[f * lanes];
    }
}

void WLF_Player::ControlTick()
{
    if (header == nullptr)
        return;

    smoothedPressure = pressureSmoother[1] * channelPressure + pressureSmoother[2] * smoothedPressure;
    smoothedPressure = finiteOrZero (smoothedPressure);

    const float sources[numModulationSources] = { 0.0f, modWheel, smoothedPressure, expression, lfo1Out, lfo2Out };

    const auto source = [&] (int slot)
    {
        const int32_t index = header->getInt (WLF::HeaderWord::firstModSource + slot);
        return index >= 0 && index < numModulationSources ? sources[index] : 0.0f;
    };

    const auto amount = [&] (int slot) { return header->getFloat (WLF::HeaderWord::firstModAmount + slot); };

    const float pitchMod = source (kPitchA) * amount (kPitchA) + source (kPitchB) * amount (kPitchB);
    const float levelMod = source (kLevelA) * amount (kLevelA) + source (kLevelB) * amount (kLevelB);
    const float cutoffMod = source (kCutoffA) * amount (kCutoffA) + source (kCutoffB) * amount (kCutoffB);

    const auto lfoIncrement = [&] (const CLfoGen& lfo, int rateWord, int slot)
    {
        const double rate = header->getFloat (rateWord);
        return toPhaseIncrement ((static_cast<double> (source (slot)) * rate * amount (slot) + 1.0)
                                 * rate * 256.0 * lfo.secondsPerTick * lfo.phaseScale);
    };

    lfo1.increment = lfoIncrement (lfo1, WLF::HeaderWord::lfo1Rate, kLfo1Rate);
    lfo2.increment = lfoIncrement (lfo2, WLF::HeaderWord::lfo2Rate, kLfo2Rate);

    const float u2 = lfo2.Tick();
    const float u1 = lfo1.Tick();

    // The LFO outputs feed back into the sources of the next tick; a routing that makes them grow without
    // bound settles at silence instead of spreading infinities through every voice.
    lfo1Out = finiteOrZero (u1 * (amount (kLfo1Depth) * source (kLfo1Depth) + header->getFloat (WLF::HeaderWord::lfo1Amount)));
    lfo2Out = finiteOrZero (u2 * (amount (kLfo2Depth) * source (kLfo2Depth) + header->getFloat (WLF::HeaderWord::lfo2Amount)));

    float glide = 1.0f;
    const int32_t voiceMode = getVoiceMode();

    if ((voiceMode == voiceMono || voiceMode == voiceMonoLegato) && glideCoefficient != 0.0f)
    {
        glideRatio = glideCoefficient * (glideRatio - 1.0f) + 1.0f;
        glide = glideRatio;
    }

    for (auto& voicePointer : voices)
    {
        WLF_Voice& voice = *voicePointer;

        if (voice.note < 0 || voice.zone == nullptr)
            continue;

        const WLF::KeyZoneStruct& zone = *voice.zone;

        voice.pitchEnvOut = zone.PitchEnvAmt * voice.filterEnvOut;

        double p = static_cast<double> (zone.pitchModDepth * pitchMod) + voice.pitchBend
                 + (zone.pitchEnvToOsc2 > 0 ? 0.0 : static_cast<double> (voice.pitchEnvOut));

        if (! std::isfinite (p))
            p = 0.0;

        // Two octaves up at most; below -1 the factor stays at its value for -1 (about a quarter).
        const double pitchFactor = DSP_Utils::Exp256 (2.0 * std::clamp (p, -1.0, 1.0) * kLn2);
        voice.increment = pitchFactor * voice.baseIncrement * static_cast<double> (glide);

        voice.filter->setCutoff (zone.FiltCutoff * voice.filterKeyScale
                                 * (zone.cutoffModDepth * cutoffMod + voice.filterEnvOut * zone.FiltEnvAmt - zone.FiltEnvAmt + 1.0f));

        const float ampLevel = (zone.ampModDepth * levelMod + 1.0f) * voice.baseLevel;
        voice.ampLevel = std::isnan (ampLevel) ? 0.0f : std::clamp (ampLevel, 0.0f, kMaxAmpLevel);

        const float magnitude = std::abs (voice.lastOutput);
        voice.level = magnitude > voice.level ? magnitude : magnitude + (voice.level - magnitude) * voice.levelRelease;

        if (zone.zoneKind > 0)
        {
            voice.osc1.pulseWidth = zone.osc1PwmDepth * u2 + 0.5f;
            voice.osc1.setFrequency (oscillatorHz (voice.increment * kOscillatorReferenceHz));

            if (zone.osc2Waveform > 0)
            {
                if (zone.oscSync != 0 && voice.osc1.increment >= voice.osc1.phase)
                    voice.osc2.phase = 0.0f;

                double f2 = voice.increment * static_cast<double> (voice.osc2Frequency);

                if (zone.pitchEnvToOsc2 > 0)
                    f2 = static_cast<double> (static_cast<float> (f2) * (1.0f + 3.0f * voice.pitchEnvOut));

                voice.osc2.setFrequency (oscillatorHz (f2));
            }
        }

        if (zone.stringsOn != 0)
        {
            // The pitch envelope does not reach the strings; CStiffString::PitchFactor keeps a wide legato
            // glide from overflowing into an endless delay.
            const double y = static_cast<double> (zone.stringPitchModDepth * pitchMod) + voice.pitchBend
                           + static_cast<double> (glide - 1.0f);
            const double stringFactor = CStiffString::PitchFactor (std::isfinite (y) ? y : 0.0);
            voice.string1.setPitchFactor (stringFactor);
            voice.string2.setPitchFactor (stringFactor);
        }
    }
}
