// Cost of the cabinet convolution per block against the block size, with a cabinet-length impulse response.
// The partition equals the block size, as the amplifier stage sets it up; a second series keeps a fixed
// partition and varies the call length.

#include "FFTConvolver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    constexpr std::size_t kCabinetLength = 2800;

    std::vector<float> cabinetResponse()
    {
        std::mt19937 random (1);
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        std::vector<float> ir (kCabinetLength);
        for (std::size_t i = 0; i < ir.size(); ++i)
            ir[i] = value (random) * std::exp (-(float) i / 600.0f);
        return ir;
    }

    void runBlocks (benchmark::State& state, std::size_t partition, std::size_t blockSize)
    {
        const auto ir = cabinetResponse();
        fftconvolver::FFTConvolver convolver;
        convolver.init (partition, ir.data(), ir.size());

        std::vector<float> block (blockSize);
        std::mt19937 random (2);
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        for (auto& sample : block)
            sample = value (random);

        for (auto _ : state)
        {
            convolver.process (block.data(), block.data(), block.size());
            benchmark::DoNotOptimize (block.data());
            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed ((int64_t) state.iterations() * (int64_t) blockSize);
        state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * (double) blockSize,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

static void ConvolverBlockEqualsPartition (benchmark::State& state)
{
    const auto blockSize = (std::size_t) state.range (0);
    runBlocks (state, blockSize, blockSize);
}
BENCHMARK (ConvolverBlockEqualsPartition)->Arg (32)->Arg (64)->Arg (128)->Arg (256)->Arg (441)->Arg (512)
    ->Arg (1024)->Arg (2048)->Arg (4096);

static void ConvolverPartition512 (benchmark::State& state)
{
    runBlocks (state, 512, (std::size_t) state.range (0));
}
BENCHMARK (ConvolverPartition512)->Arg (1)->Arg (32)->Arg (128)->Arg (512)->Arg (2048);
