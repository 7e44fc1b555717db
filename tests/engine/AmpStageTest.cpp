/*
 * Checks the amp stage's drive curve against a table of drive levels and inputs, including the
 * threshold below which samples pass unchanged. It then checks that Process drives a whole block
 * and runs it through the cabinet convolver. A one-tap impulse response of 0.5 turns the
 * convolution into a plain halving, so the processed block must equal half of a copy driven on its
 * own. A zero-length block must leave the sample untouched.
 */
#include "AmpStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (AmpStage, DriveThresholdsAndLevels)
{
    struct Row { float drive; float input; float expected; float tolerance; };
    const Row rows[] = {
        { 0.0f, 0.8f, 0.8f, 0.0f },
        { 0.0005f, 0.8f, 0.8f, 0.0f },            // below the threshold: untouched
        { 0.0009999f, -0.3f, -0.3f, 0.0f },
        { 1.0f, 1.0f, 0.25f, 1.0e-6f },           // tanh (10) is 1: half of 0.5
        { 1.0f, -1.0f, -0.25f, 1.0e-6f },
        { 1.0f, 0.0f, 0.0f, 0.0f },
        { 0.5f, 0.2f, ((std::tanh (1.0f) / (std::tanh (1.0f) + 1.0f)) * 0.5f + 0.1f) * 0.75f, 1.0e-6f },
    };

    for (const auto& row : rows)
    {
        float sample = row.input;
        AmpStage::ApplyDrive (&sample, 1, row.drive);
        EXPECT_NEAR (sample, row.expected, row.tolerance) << "drive " << row.drive << ", input " << row.input;
    }

    float atThreshold = 0.8f;
    // kMinimumDrive itself already drives, so the threshold test is not strict at that value.
    AmpStage::ApplyDrive (&atThreshold, 1, AmpStage::kMinimumDrive);
    EXPECT_NE (atThreshold, 0.8f) << "the threshold itself already drives";
}

TEST (AmpStage, BlockLongerThanThePartitionIsDrivenAndConvolvedInFull)
{
    const std::size_t partition = 64;
    const std::vector<float> ir { 0.5f };
    fftconvolver::FFTConvolver cabinet;
    ASSERT_TRUE (cabinet.init (partition, ir.data(), ir.size()));

    // 3 x 64 + 17 = 209 samples, which is three full partitions and a partial fourth.
    const int n = 3 * (int) partition + 17;
    std::vector<float> block ((std::size_t) n);
    for (int i = 0; i < n; ++i)
        block[(std::size_t) i] = std::sin (0.1f * (float) i);

    auto driven = block;
    AmpStage::ApplyDrive (driven.data(), n, 0.7f);

    AmpStage::Process (block.data(), n, 0.7f, cabinet);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (block[(std::size_t) i], 0.5f * driven[(std::size_t) i], 1.0e-6f) << "sample " << i;
}

TEST (AmpStage, EmptyBlockIsLeftAlone)
{
    // The cabinet is left uninitialised here; with a count of zero the sample must come back
    // unchanged.
    fftconvolver::FFTConvolver cabinet;
    float sample = 0.5f;
    AmpStage::Process (&sample, 0, 1.0f, cabinet);
    EXPECT_EQ (sample, 0.5f);
}
