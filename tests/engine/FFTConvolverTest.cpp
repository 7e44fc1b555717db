/*
 * Checks the partitioned FFT convolver against a double-precision direct sum over a grid of
 * partition sizes and impulse-response lengths. Input is fed in calls of random length, from zero
 * to several partitions, alternating in-place and separate buffers, so block edges fall anywhere.
 * Other tests cover reset followed by a new init, init on partition zero and on an empty response,
 * zero latency on a unit impulse, convolvers built on four threads at once, and clearHistory
 * answering exactly like a freshly initialised convolver.
 */
#include "FFTConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace
{
    std::vector<float> randomSignal (std::size_t length, std::mt19937& random)
    {
        // Samples are uniform in [-1, 1), for both the impulse responses and the inputs.
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        std::vector<float> signal (length);
        for (auto& sample : signal)
            sample = value (random);
        return signal;
    }

    // The plain sum that the convolver must reproduce, in double precision.
    std::vector<double> directConvolution (const std::vector<float>& input, const std::vector<float>& ir)
    {
        std::vector<double> output (input.size(), 0.0);
        for (std::size_t n = 0; n < input.size(); ++n)
        {
            double sum = 0.0;
            // Input before the first sample counts as zero, so early outputs use fewer taps: with
            // five taps, n = 2 sums only three.
            const std::size_t taps = std::min (ir.size(), n + 1);
            for (std::size_t k = 0; k < taps; ++k)
                sum += (double) ir[k] * (double) input[n - k];
            output[n] = sum;
        }
        return output;
    }

    // A call length drawn from 0, 1, short, around the partition and several partitions.
    std::size_t randomCallLength (std::size_t partition, std::mt19937& random)
    {
        // Each of the six branches is equally likely.
        switch (std::uniform_int_distribution<int> (0, 5) (random))
        {
            case 0: return 0;
            case 1: return 1;
            // Short calls of up to a third of a partition: [1, 21] for partition 64, and just 1
            // for partition 1, where the max keeps the range from being empty.
            case 2: return std::uniform_int_distribution<std::size_t> (1, std::max<std::size_t> (1, partition / 3)) (random);
            case 3: return partition;
            // One either side of the partition: [63, 65] for 64, [1, 2] for partition 1.
            case 4: return std::uniform_int_distribution<std::size_t> (partition > 1 ? partition - 1 : 1, partition + 1) (random);
            // Longer than a partition, up to three partitions plus seven: [65, 199] for 64.
            default: return std::uniform_int_distribution<std::size_t> (partition + 1, 3 * partition + 7) (random);
        }
    }

    // Feeds the input in calls of random length, alternating in-place and separate buffers.
    std::vector<float> convolveInCalls (fftconvolver::FFTConvolver& convolver, const std::vector<float>& input,
                                        std::size_t partition, std::mt19937& random)
    {
        std::vector<float> output (input.size(), 0.0f);
        std::vector<float> scratch;
        std::size_t position = 0;
        bool inPlace = false;

        while (position < input.size())
        {
            // The drawn length is clipped to what input remains; zero-length calls stay in and
            // must leave the output unchanged.
            const std::size_t length = std::min (randomCallLength (partition, random), input.size() - position);

            if (inPlace)
            {
                // Input is const, so the in-place call runs on a copy in scratch, and the result
                // is copied back into place.
                scratch.assign (input.begin() + (long) position, input.begin() + (long) (position + length));
                convolver.process (scratch.data(), scratch.data(), length);
                std::copy (scratch.begin(), scratch.end(), output.begin() + (long) position);
            }
            else
            {
                convolver.process (input.data() + position, output.data() + position, length);
            }

            inPlace = ! inPlace;
            position += length;
        }
        return output;
    }

    void expectMatchesDirect (const std::vector<float>& actual, const std::vector<float>& input,
                              const std::vector<float>& ir, const std::string& context)
    {
        const auto expected = directConvolution (input, ir);
        double irWeight = 0.0;
        for (float h : ir)
            irWeight += std::abs (h);
        // Tolerance grows with the sum of absolute taps, since rounding error in the FFT grows
        // with it. Example: 2797 taps uniform in [-1, 1) sum to about 1400, giving about 0.014.
        const double tolerance = 1.0e-5 * std::max (1.0, irWeight);

        double worst = 0.0;
        std::size_t worstIndex = 0;
        for (std::size_t n = 0; n < input.size(); ++n)
        {
            const double error = std::abs ((double) actual[n] - expected[n]);
            if (error > worst)
            {
                worst = error;
                worstIndex = n;
            }
        }
        // Only the largest error and its index are reported, so one failure shows one line per
        // case.
        EXPECT_LE (worst, tolerance) << context << ", worst sample " << worstIndex;
    }

    struct ConvolverCase
    {
        std::size_t partition;
        std::size_t irLength;
    };

    // Lets googletest print a failing parameter as words rather than raw bytes.
    void PrintTo (const ConvolverCase& c, std::ostream* os)
    {
        *os << "partition " << c.partition << ", impulse response " << c.irLength;
    }

    std::vector<ConvolverCase> convolverCases()
    {
        std::vector<ConvolverCase> cases;
        // Lengths per partition: one tap, one short of the partition, exactly one partition, three
        // partitions plus five, and a fixed 2797.
        for (std::size_t partition : { 1, 64, 441, 512, 4096 })
        {
            std::vector<std::size_t> lengths;
            // Duplicates are dropped. For partition 1 the list 1, 0, 1, 8, 2797 becomes 1, 0, 8,
            // 2797, which includes an empty response.
            for (std::size_t irLength : { std::size_t (1), partition - 1, partition, 3 * partition + 5, std::size_t (2797) })
                if (std::find (lengths.begin(), lengths.end(), irLength) == lengths.end())
                    lengths.push_back (irLength);

            for (std::size_t irLength : lengths)
                cases.push_back ({ partition, irLength });
        }
        return cases;
    }

    std::string caseName (const ::testing::TestParamInfo<ConvolverCase>& info)
    {
        // Gives test names such as Partition64Ir197.
        return "Partition" + std::to_string (info.param.partition) + "Ir" + std::to_string (info.param.irLength);
    }
}

class FFTConvolverMatchesDirect : public ::testing::TestWithParam<ConvolverCase>
{
};

TEST_P (FFTConvolverMatchesDirect, AnySequenceOfCallLengths)
{
    const auto [partition, irLength] = GetParam();
    // Seeding from the case's values makes each case repeatable and different from the others.
    std::mt19937 random ((unsigned) (partition * 7919 + irLength));

    const auto ir = randomSignal (irLength, random);
    // Input runs three partitions and 300 samples past the response length, so the full response
    // is reached and passed.
    const auto input = randomSignal (irLength + 3 * partition + 300, random);

    fftconvolver::FFTConvolver convolver;
    ASSERT_TRUE (convolver.init (partition, ir.data(), ir.size()));

    expectMatchesDirect (convolveInCalls (convolver, input, partition, random), input, ir, "first pass");
}

TEST_P (FFTConvolverMatchesDirect, StartsCleanAfterResetAndInit)
{
    const auto [partition, irLength] = GetParam();
    std::mt19937 random ((unsigned) (partition * 104729 + irLength));

    // The first response is 17 taps longer than the one that follows, so anything left over from
    // it would show in the second pass.
    const auto firstIr = randomSignal (irLength + 17, random);
    fftconvolver::FFTConvolver convolver;
    ASSERT_TRUE (convolver.init (partition, firstIr.data(), firstIr.size()));
    const auto warmUp = randomSignal (2 * partition + 50, random);
    convolveInCalls (convolver, warmUp, partition, random);

    // After reset the convolver holds no response, so any input must give zeros.
    convolver.reset();
    auto afterReset = randomSignal (partition + 3, random);
    convolver.process (afterReset.data(), afterReset.data(), afterReset.size());
    for (float sample : afterReset)
        ASSERT_EQ (sample, 0.0f) << "an empty convolver is silent";

    const auto ir = randomSignal (irLength, random);
    ASSERT_TRUE (convolver.init (partition, ir.data(), ir.size()));
    const auto input = randomSignal (irLength + 2 * partition + 100, random);
    expectMatchesDirect (convolveInCalls (convolver, input, partition, random), input, ir, "after reset");
}

INSTANTIATE_TEST_SUITE_P (Partitions, FFTConvolverMatchesDirect, ::testing::ValuesIn (convolverCases()), caseName);

TEST (FFTConvolver, InitFailsOnlyForPartitionZero)
{
    const std::vector<float> ir { 0.5f, 0.25f };
    fftconvolver::FFTConvolver convolver;

    // Partition zero fails and leaves no segments.
    EXPECT_FALSE (convolver.init (0, ir.data(), ir.size()));
    EXPECT_EQ (convolver.getSegmentCount(), 0u);

    // A null pointer with zero length counts as an empty response, which silences the block.
    EXPECT_TRUE (convolver.init (3, nullptr, 0)) << "an empty impulse response is accepted";
    std::vector<float> block { 1.0f, 2.0f, 3.0f };
    convolver.process (block.data(), block.data(), block.size());
    EXPECT_EQ (block, std::vector<float> (3, 0.0f));

    EXPECT_TRUE (convolver.init (1, ir.data(), ir.size()));
    // A partition of 1 with a two-tap response gives two segments.
    EXPECT_EQ (convolver.getSegmentCount(), 2u);
}

TEST (FFTConvolver, ImpulseGivesTheResponseWithoutLatency)
{
    const std::vector<float> ir { 0.5f, -0.25f, 0.125f, 1.0f, -1.0f };
    fftconvolver::FFTConvolver convolver;
    ASSERT_TRUE (convolver.init (2, ir.data(), ir.size()));

    std::vector<float> signal (8, 0.0f);
    signal[0] = 1.0f;
    // Feeding one sample per call and still getting ir[i] at sample i shows the output arrives
    // within the same call that gives the input.
    for (std::size_t i = 0; i < signal.size(); ++i)
        convolver.process (signal.data() + i, signal.data() + i, 1);

    for (std::size_t i = 0; i < signal.size(); ++i)
        EXPECT_NEAR (signal[i], i < ir.size() ? ir[i] : 0.0f, 1.0e-6f) << "sample " << i;
}

TEST (FFTConvolver, ConvolversPreparedOnSeveralThreadsAtOnceStayCorrect)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures { 0 };

    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([t, &failures]
        {
            std::mt19937 random ((unsigned) (t + 1));
            for (int round = 0; round < 10; ++round)
            {
                // Partitions cycle through 32, 64, 128 and 256.
                const std::size_t partition = (std::size_t) (32 << (round % 4));
                const auto ir = randomSignal (300 + (std::size_t) round, random);
                fftconvolver::FFTConvolver convolver;
                if (! convolver.init (partition, ir.data(), ir.size()))
                    ++failures;

                const auto input = randomSignal (700, random);
                std::vector<float> output (input.size());
                convolver.process (input.data(), output.data(), input.size());

                const auto expected = directConvolution (input, ir);
                // A looser 1e-3 bound suffices here: the aim is to catch interference between
                // threads, not rounding.
                for (std::size_t i = 0; i < input.size(); ++i)
                    if (std::abs (output[i] - expected[i]) > 1.0e-3)
                        ++failures;
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (failures.load(), 0);
}

// Switching cabinets at silence relies on this: a cleared convolver answers exactly like a fresh one.
TEST (FFTConvolver, ClearedHistoryKeepsTheResponseAndForgetsTheInput)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> ir (300), loud (1000), probe (700);
    for (auto* v : { &ir, &loud, &probe })
        for (auto& x : *v)
            x = noise (random);

    fftconvolver::FFTConvolver used, fresh;
    ASSERT_TRUE (used.init (64, ir.data(), ir.size()));
    ASSERT_TRUE (fresh.init (64, ir.data(), ir.size()));

    std::vector<float> scratch (loud.size());
    // 333 is five blocks of 64 plus 13 samples, so a partial block is pending when the history is
    // cleared.
    used.process (loud.data(), scratch.data(), 333); // leaves a partly filled segment behind
    used.clearHistory();

    std::vector<float> a (probe.size()), b (probe.size());
    used.process (probe.data(), a.data(), probe.size());
    fresh.process (probe.data(), b.data(), probe.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1.0e-5f) << i;

    fftconvolver::FFTConvolver empty;
    empty.clearHistory(); // nothing to clear: no effect, no crash
    // A convolver that was never initialised reports block size 0.
    EXPECT_EQ (empty.getBlockSize(), 0u);
}
