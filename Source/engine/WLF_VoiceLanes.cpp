#include "WLF_VoiceLanes.h"

#include "WLF_ShaperTable.h"
#include "WLF_Sine.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
    constexpr int kLanes = WLF_VoiceLanes::numLanes;
    constexpr float kOscillatorScale = 0.25f;   // as the voice scales its oscillators

    /** Runs a voice's envelope ticks over frames 0..numFrames-1 as its block render does, writing the level
        each frame's output gets (pan x envelope) to levels[i * kLanes] when levels is not null. Returns the
        frames before the amplitude envelope went idle (numFrames if it did not).
    */
    int runEnvelopes (WLF_Voice& v, int numFrames, float* levels) noexcept
    {
        if (v.ampEnvelope.state == CAHDSRenv::stateIdle)
            return 0;

        const int32_t divider = v.envelopeDivider;
        int32_t counter = v.envelopeCounter;
        float panLevel = v.panLeft * v.ampOut;
        int frames = numFrames;

        for (int i = 0; i < numFrames; ++i)
        {
            if (++counter >= divider)
            {
                counter = 0;
                v.ampOut = v.ampEnvelope.Process() * v.ampLevel;
                v.filterEnvOut = v.filterEnvelope.Process();
                panLevel = v.panLeft * v.ampOut;

                if (v.ampEnvelope.state == CAHDSRenv::stateIdle)
                {
                    frames = i;
                    break;
                }
            }

            if (levels != nullptr)
                levels[i * kLanes] = panLevel;
        }

        v.envelopeCounter = counter;
        return frames;
    }

    /** The oscillator's phase after `frames` steps, as the voice advances it. */
    float advancePhase (float phase, float increment, int frames) noexcept
    {
        for (int i = 0; i < frames; ++i)
        {
            phase += increment;

            if (phase > 1.0f)
                phase -= 1.0f;
        }

        return phase;
    }

    /** Each lane's constants and running values, as the voice's block render holds them in registers. */
    struct Lanes
    {
        alignas (16) float phase[kLanes], increment[kLanes], gain[kLanes], silentTerm[kLanes];
        alignas (16) float centre[kLanes], atCentre[kLanes], a[kLanes], feedback[kLanes], state[kLanes];
        const float* table[kLanes];
        int centreIndex[kLanes];
    };

    /** Frames i = 0..numFrames-1 of every lane, each lane's filter state written to out[i * kLanes + lane]:
        the voice's fused sine-body step, four lanes at a time. Leaves the lanes' phases and states as after
        the last frame.
    */
    void renderFrames (Lanes& lanes, const float* levels, int numFrames, float* out) noexcept
    {
       #if WLF_SINE_SSE2
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 scale = _mm_set1_ps (kOscillatorScale);
        const __m128 lowest = _mm_set1_ps (WLF_ShaperTable::lowestIndex);
        const __m128 highest = _mm_set1_ps (WLF_ShaperTable::highestIndex);
        const __m128 increment = _mm_load_ps (lanes.increment);
        const __m128 gain = _mm_load_ps (lanes.gain);
        const __m128 silentTerm = _mm_load_ps (lanes.silentTerm);
        const __m128 centre = _mm_load_ps (lanes.centre);
        const __m128 atCentre = _mm_load_ps (lanes.atCentre);
        const __m128 a = _mm_load_ps (lanes.a);
        const __m128 feedback = _mm_load_ps (lanes.feedback);
        const float* const table0 = lanes.table[0];
        const float* const table1 = lanes.table[1];
        const float* const table2 = lanes.table[2];
        const float* const table3 = lanes.table[3];
        __m128 phase = _mm_load_ps (lanes.phase);
        __m128 state = _mm_load_ps (lanes.state);

        for (int i = 0; i < numFrames; ++i)
        {
            const __m128 o1 = WLF_Sine::ofPhase4 (phase);
            phase = _mm_add_ps (phase, increment);
            phase = _mm_sub_ps (phase, _mm_and_ps (_mm_cmpgt_ps (phase, one), one));

            const __m128 x = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_mul_ps (o1, scale), gain), silentTerm),
                                         _mm_load_ps (levels + i * kLanes));

            // The pickup curve: WLF_ShaperTable::shapeAround lane by lane, each lane's four table entries
            // loaded at once and turned into one vector per neighbour. max then min sends not-a-number to
            // the lowest index, as the comparison there does.
            const __m128 index = _mm_min_ps (_mm_max_ps (_mm_mul_ps (centre, _mm_add_ps (x, one)), lowest), highest);
            const __m128i whole = _mm_cvttps_epi32 (index);
            const __m128 t = _mm_sub_ps (index, _mm_cvtepi32_ps (whole));

            __m128 p0 = _mm_loadu_ps (table0 + _mm_cvtsi128_si32 (whole) - 1);
            __m128 p1 = _mm_loadu_ps (table1 + _mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, 0x55)) - 1);
            __m128 p2 = _mm_loadu_ps (table2 + _mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, 0xaa)) - 1);
            __m128 p3 = _mm_loadu_ps (table3 + _mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, 0xff)) - 1);
            _MM_TRANSPOSE4_PS (p0, p1, p2, p3);

            const __m128 half = _mm_set1_ps (0.5f);
            const __m128 three = _mm_set1_ps (3.0f);
            __m128 y = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (_mm_mul_ps (three, p2), _mm_mul_ps (three, p1)), p0), p3);
            y = _mm_mul_ps (_mm_mul_ps (y, _mm_set1_ps (-0.5f)), t);
            y = _mm_sub_ps (y, _mm_mul_ps (half, p3));
            y = _mm_add_ps (y, _mm_mul_ps (_mm_set1_ps (2.0f), p2));
            y = _mm_sub_ps (y, _mm_mul_ps (_mm_set1_ps (2.5f), p1));
            y = _mm_add_ps (y, p0);
            y = _mm_add_ps (_mm_mul_ps (y, t), _mm_mul_ps (_mm_sub_ps (p2, p0), half));
            y = _mm_add_ps (_mm_mul_ps (y, t), p1);
            const __m128 shaped = _mm_sub_ps (y, atCentre);

            state = _mm_add_ps (state, _mm_mul_ps (a, _mm_sub_ps (shaped, _mm_mul_ps (feedback, state))));
            _mm_store_ps (out + i * kLanes, state);
        }

        _mm_store_ps (lanes.phase, phase);
        _mm_store_ps (lanes.state, state);
       #else
        for (int i = 0; i < numFrames; ++i)
        {
            for (int k = 0; k < kLanes; ++k)
            {
                const float o1 = WLF_Sine::ofPhase (lanes.phase[k]);
                lanes.phase[k] += lanes.increment[k];

                if (lanes.phase[k] > 1.0f)
                    lanes.phase[k] -= 1.0f;

                float x = o1 * kOscillatorScale * lanes.gain[k] + lanes.silentTerm[k];
                x *= levels[i * kLanes + k];

                const float shaped = WLF_ShaperTable::shapeAround (lanes.table[k], lanes.centreIndex[k], x);
                lanes.state[k] = lanes.state[k] + lanes.a[k] * (shaped - lanes.feedback[k] * lanes.state[k]);
                out[i * kLanes + k] = lanes.state[k];
            }
        }
       #endif
    }
}

void WLF_VoiceLanes::render (WLF_Voice* const* voices, int numVoices, int numFrames, float* out, int* framesSounded) noexcept
{
    numVoices = std::clamp (numVoices, 1, kLanes);
    numFrames = std::clamp (numFrames, 0, maxFrames);

    alignas (16) float levels[maxFrames * kLanes];
    std::optional<CAHDSRenv> ampStart[kLanes], filterStart[kLanes];   // copies: no coefficients worked out again
    int32_t counterStart[kLanes] = {};
    float ampOutStart[kLanes] = {}, filterEnvOutStart[kLanes] = {};
    int sounded[kLanes] = {};
    Lanes lanes;

    for (int k = 0; k < kLanes; ++k)
    {
        if (k < numVoices)
        {
            WLF_Voice& v = *voices[k];
            const auto& z = *v.zone;
            ampStart[k].emplace (v.ampEnvelope);
            filterStart[k].emplace (v.filterEnvelope);
            counterStart[k] = v.envelopeCounter;
            ampOutStart[k] = v.ampOut;
            filterEnvOutStart[k] = v.filterEnvOut;
            sounded[k] = runEnvelopes (v, numFrames, levels + k);

            lanes.phase[k] = v.osc1.phase;
            lanes.increment[k] = v.osc1.increment;
            lanes.gain[k] = v.osc1Gain;
            lanes.silentTerm[k] = 0.0f * kOscillatorScale * v.osc2Gain;
            lanes.table[k] = z.shaperTable;
            lanes.centreIndex[k] = WLF_ShaperTable::centreIndex (z.shaperOffset);
            lanes.a[k] = v.onePole.a;
            lanes.feedback[k] = v.onePole.feedback;
            lanes.state[k] = v.onePole.stateLeft;
        }
        else
        {
            // An empty lane reads the first lane's table at its centre.
            lanes.table[k] = lanes.table[0];
            lanes.centreIndex[k] = lanes.centreIndex[0];
        }

        lanes.centre[k] = static_cast<float> (lanes.centreIndex[k]);
        lanes.atCentre[k] = lanes.table[k][lanes.centreIndex[k]];

        // A lane that has stopped runs on at level 0 (an empty one held at 0 throughout); what it
        // computes there is never read.
        if (sounded[k] == 0)
        {
            lanes.phase[k] = lanes.increment[k] = lanes.gain[k] = lanes.silentTerm[k] = 0.0f;
            lanes.a[k] = lanes.feedback[k] = lanes.state[k] = 0.0f;
        }

        for (int i = sounded[k]; i < numFrames; ++i)
            levels[i * kLanes + k] = 0.0f;
    }

    renderFrames (lanes, levels, numFrames, out);

    for (int k = 0; k < numVoices; ++k)
    {
        WLF_Voice& v = *voices[k];
        int frames = sounded[k];
        const float* stateAt = out + k;
        float phase = frames > 0 && frames == numFrames ? lanes.phase[k]
                                                         : advancePhase (v.osc1.phase, v.osc1.increment, frames);
        float state = frames > 0 ? stateAt[(frames - 1) * kLanes] : v.onePole.stateLeft;
        bool ranAway = false;

        // A filter or shaper that ran away must not reach the mix. A state that is not finite stays so
        // (adding anything to it keeps it so), so the last frame tells whether any frame ran away; the
        // voice stops at the first, with its phase past that frame, the last output before it and its
        // envelopes run up to it, as its own render leaves it.
        if (! std::isfinite (state))
        {
            int first = 0;

            while (std::isfinite (stateAt[first * kLanes]))
                ++first;

            ranAway = true;
            frames = first;
            phase = advancePhase (v.osc1.phase, v.osc1.increment, first + 1);
            state = stateAt[first * kLanes];

            v.ampEnvelope = *ampStart[k];
            v.filterEnvelope = *filterStart[k];
            v.envelopeCounter = counterStart[k];
            v.ampOut = ampOutStart[k];
            v.filterEnvOut = filterEnvOutStart[k];
            runEnvelopes (v, first + 1, nullptr);
        }

        v.osc1.phase = phase;
        v.onePole.stateLeft = state;

        if (frames > 0)
            v.lastOutput = stateAt[(frames - 1) * kLanes] + stateAt[(frames - 1) * kLanes];

        framesSounded[k] = frames;

        // As the voice's own render, a lane ends where its envelope is idle or its filter ran away.
        if (ranAway || v.ampEnvelope.state == CAHDSRenv::stateIdle)
        {
            float l = 0.0f, r = 0.0f;
            v.endSilently (l, r, ranAway);
        }
    }
}
