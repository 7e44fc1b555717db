/*
 * Checks the reverb's delay lines and output under size changes, level, damping and clearing. A
 * size request only takes effect in Process. Once sound has gone in, the wet part fades out at the
 * old size, the lines are reset at the new lengths without reallocating, and the wet part fades
 * back in. A request made before any sound goes in on the next sample. Other tests show level zero
 * still runs the tail, full damping holds the wet output constant, size changes from another
 * thread leave the render finite, and Clear empties the lines while keeping the damping state.
 */
#include "FX_Reverb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
    std::vector<int> lengthsOf (const FX_Reverb& reverb)
    {
        // The order of lines here matches the columns of the length table and the index 8 used for
        // A3 below.
        return { reverb.D1.length, reverb.D2.length, reverb.D3.length, reverb.D4.length, reverb.A1.length,
                 reverb.A2.length, reverb.B1.length, reverb.B2.length, reverb.A3.length, reverb.B3.length };
    }

    std::vector<const float*> storageOf (const FX_Reverb& reverb)
    {
        return { reverb.D1.buffer.data(), reverb.D2.buffer.data(), reverb.D3.buffer.data(), reverb.D4.buffer.data(),
                 reverb.A1.buffer.data(), reverb.A2.buffer.data(), reverb.B1.buffer.data(), reverb.B2.buffer.data(),
                 reverb.A3.buffer.data(), reverb.B3.buffer.data() };
    }

    void renderSilence (FX_Reverb& reverb, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            float left = 0.0f, right = 0.0f;
            // With zero input and zero tap gain the wet tail still runs and decays.
            reverb.Process (left, right, 0.0f, 0.0f, 0.0f);
        }
    }

    /** Frames of one fade of the wet part, out or in, at a rate. */
    int sizeFadeFrames (float sampleRate)
    {
        // Rounds the fade time to the nearest whole frame.
        return (int) std::lround (FX_Reverb::kSizeFadeSeconds * sampleRate);
    }
}

TEST (FX_Reverb, LineLengthsFollowTheSize)
{
    struct Row { float size; std::vector<int> lengths; };
    const Row rows[] = {
        { 1.0f, { 165, 329, 975, 1555, 2658, 3060, 2901, 2497, 4203, 3963 } },
        { 0.5f, { 82, 164, 487, 777, 1329, 1530, 1450, 1248, 2101, 1981 } },
        { 1.5f, { 248, 494, 1463, 2333, 3987, 4590, 4352, 3746, 6304, 5945 } },
        { 7.0f, { 248, 494, 1463, 2333, 3987, 4590, 4352, 3746, 6304, 5945 } },   // held at the largest size
    };

    FX_Reverb reverb (44100.0f);
    // The constructor builds the lines for size 1.0, so the first row holds before any request.
    EXPECT_EQ (lengthsOf (reverb), rows[0].lengths) << "built for size 1.0";
    // Buffer pointers are taken once and compared after each resize, to show that storage is sized
    // for the largest size from the start.
    const auto storage = storageOf (reverb);

    for (const auto& row : rows)
    {
        reverb.MakeRevBuffers (row.size);
        // A full fade of silence lets each pending size change complete before the lengths are
        // read.
        renderSilence (reverb, sizeFadeFrames (44100.0f));
        EXPECT_EQ (lengthsOf (reverb), row.lengths) << "size " << row.size;
        EXPECT_EQ (storageOf (reverb), storage) << "a size change never reallocates";
    }
}

TEST (FX_Reverb, SizeChangeFadesTheWetPartOutEmptiesTheTailThenFadesItIn)
{
    FX_Reverb reverb (44100.0f);
    // One impulse followed by 2999 silent frames leaves a tail ringing in the lines.
    for (int i = 0; i < 3000; ++i)
    {
        float left = i == 0 ? 1.0f : 0.0f, right = left;
        reverb.Process (left, right, 0.0f, 0.0f, 0.0f);
    }

    reverb.MakeRevBuffers (0.5f);
    EXPECT_EQ (reverb.D1.length, 165) << "nothing moves until the render's next sample";

    // The old tail plays on, fading, at the old size; the lines change at the bottom of the fade.
    const int fade = sizeFadeFrames (44100.0f);
    // Over the fade-out the gain falls linearly: at frame i it is 1 minus i over the fade length,
    // while the lines keep their old lengths.
    for (int i = 1; i < fade; ++i)
    {
        float l = 0.0f, r = 0.0f;
        reverb.Process (l, r, 0.0f, 0.0f, 0.0f);
        ASSERT_EQ (reverb.D1.length, 165) << "frame " << i;
        ASSERT_NEAR (reverb.sizeFadeGain(), 1.0f - (float) i / (float) fade, 1.0e-4f);
        // With zero input, the left output is exactly level times fade gain times the left damping
        // state.
        ASSERT_EQ (l, reverb.level * reverb.sizeFadeGain() * reverb.dampStateA);
    }

    float left = 0.0f, right = 0.0f;
    // At the bottom of the fade the lines take their new lengths and restart empty; after one
    // write the index is 1 and both outputs are exactly zero.
    reverb.Process (left, right, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (reverb.D1.length, 82);
    EXPECT_EQ (reverb.A3.writeIndex, 1) << "lines restart empty at the new length";
    EXPECT_EQ (left, 0.0f);
    EXPECT_EQ (right, 0.0f);

    for (int i = 0; i < 3000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        reverb.Process (l, r, 0.0f, 0.0f, 0.0f);
        ASSERT_EQ (l, reverb.level * reverb.sizeFadeGain() * reverb.dampStateA);
        ASSERT_EQ (r, reverb.level * reverb.sizeFadeGain() * reverb.dampStateB);
        // With the lines emptied, only the damping filter's leftover state can reach the output,
        // so it stays below 0.01.
        ASSERT_LT (std::abs (reverb.dampStateA), 0.01f) << "only the damping state's remainder is left";
    }
    EXPECT_EQ (reverb.sizeFadeGain(), 1.0f);
}

TEST (FX_Reverb, SizeAskedForBeforeAnySoundGoesInAtOnce)
{
    FX_Reverb reverb (48000.0f);
    // No sound has gone in yet, so the request applies on the next frame with no fade.
    reverb.MakeRevBuffers (1.5f);
    renderSilence (reverb, 1);
    // Index 8 of the base lengths belongs to A3, in the order used by lengthsOf.
    EXPECT_EQ (reverb.A3.length, FX_Reverb::lineLength (reverb.lengthScale, FX_Reverb::kBaseLengths[8], 1.5f));
    EXPECT_EQ (reverb.sizeFadeGain(), 1.0f);
}

TEST (FX_Reverb, ZeroLevelStillRunsTheTailButOnlyAddsTheDelayTaps)
{
    FX_Reverb reverb (48000.0f);
    reverb.level = 0.0f;

    std::mt19937 random (11);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const float inLeft = value (random), inRight = value (random), tap = value (random);
        float left = inLeft, right = inRight;
        // The last three arguments are the left tap, the right tap and their gain; with level zero
        // the output is exactly the input plus gain times tap.
        reverb.Process (left, right, tap, -tap, 0.5f);
        ASSERT_EQ (left, inLeft + 0.5f * tap);
        ASSERT_EQ (right, inRight + 0.5f * -tap);
    }
    // The tail still ran at level zero: the damping state moved away from zero.
    EXPECT_NE (reverb.dampStateA, 0.0f);
}

TEST (FX_Reverb, FullDampingHoldsTheWetOutputConstant)
{
    FX_Reverb reverb (44100.0f);
    std::mt19937 random (5);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);

    for (int i = 0; i < 5000; ++i)
    {
        float left = value (random), right = value (random);
        reverb.Process (left, right, 0.0f, 0.0f, 0.0f);
    }

    reverb.SetDamp (1.0f);
    // Full damping zeroes the damping inputs at once.
    EXPECT_EQ (reverb.dampInputA, 0.0f);
    EXPECT_EQ (reverb.dampInputB, 0.0f);
    // Waiting out the damping glide lets the damping coefficient settle before the held state is
    // read.
    for (int i = 0; i < reverb.dampA.glideSamples(); ++i)
    {
        float left = value (random), right = value (random);
        reverb.Process (left, right, 0.0f, 0.0f, 0.0f);
    }
    const float heldA = reverb.dampStateA, heldB = reverb.dampStateB;

    for (int i = 0; i < 5000; ++i)
    {
        const float inLeft = value (random), inRight = value (random);
        float left = inLeft, right = inRight;
        reverb.Process (left, right, 0.0f, 0.0f, 0.0f);
        // From here the wet output is fixed at level times the held state, whatever the input.
        ASSERT_EQ (left, inLeft + reverb.level * heldA);
        ASSERT_EQ (right, inRight + reverb.level * heldB);
    }
}

TEST (FX_Reverb, SizeChangesFromAnotherThreadNeverDisturbTheRender)
{
    FX_Reverb reverb (96000.0f);
    std::atomic<bool> done { false };

    std::thread changer ([&]
    {
        std::mt19937 random (1);
        std::uniform_real_distribution<float> size (0.0f, 2.0f);
        for (int i = 0; i < 2000 && ! done; ++i)
        {
            // Sizes are drawn from [0, 2), which covers values below the smallest and above the
            // largest in the table.
            reverb.MakeRevBuffers (size (random));
            std::this_thread::yield();
        }
    });

    std::mt19937 random (2);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    for (int i = 0; i < 200000; ++i)
    {
        float left = value (random), right = value (random);
        reverb.Process (left, right, 0.0f, 0.0f, 0.0f);
        ASSERT_TRUE (std::isfinite (left) && std::isfinite (right));
        // The bound of 100 would catch a tail that blows up from reading a line at a changed
        // length.
        ASSERT_LT (std::abs (left), 100.0f);
    }
    done = true;
    changer.join();

    // Every line keeps a length of at least 1, even after sizes near zero.
    for (const auto length : lengthsOf (reverb))
        EXPECT_GE (length, 1);
}

TEST (FX_Reverb, ClearEmptiesTheLinesButKeepsTheDamping)
{
    FX_Reverb reverb (44100.0f);
    for (int i = 0; i < 6000; ++i)
    {
        float left = 0.5f, right = -0.25f;
        reverb.Process (left, right, 0.0f, 0.0f, 0.0f);
    }
    const float dampState = reverb.dampStateA;
    // Clear keeps the damping state, zeroes the line samples and moves the write index back to 0.
    reverb.Clear();

    EXPECT_EQ (reverb.dampStateA, dampState);
    for (float sample : reverb.A3.buffer)
        ASSERT_EQ (sample, 0.0f);
    EXPECT_EQ (reverb.A3.writeIndex, 0);
}
