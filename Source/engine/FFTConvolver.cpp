/*
 * Zero-latency partitioned convolution on FFTW single-precision real transforms of twice the
 * partition size. init cuts the impulse response into partitions and keeps their scaled spectra.
 * Each process chunk goes into the current partial segment, which is transformed, multiplied by
 * the first impulse spectrum, added to olderSum and transformed back; the result plus the previous
 * segment's overlap is the output. When a segment fills, completeSegment stores its spectrum in
 * the history ring and rebuilds olderSum from the history and the later impulse spectra.
 * segmentCount stays 0 until init finishes, and process and clearHistory check it before touching
 * a buffer.
 */
#include "FFTConvolver.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace fftconvolver
{

namespace
{
    // FFTW's planner keeps global state and is not safe to call from several threads at once.
    std::mutex& plannerMutex()
    {
        // A function-local static is built once, on the first call, and C++ makes that
        // initialisation thread-safe.
        static std::mutex mutex;
        return mutex;
    }

    template <typename T>
    T* allocateZeroed (std::size_t count)
    {
        // A count of zero is raised to one element, so a non-null result always has room for at
        // least one value.
        auto* memory = static_cast<T*> (fftwf_malloc (sizeof (T) * std::max<std::size_t> (count, 1)));
        if (memory != nullptr)
            std::memset (static_cast<void*> (memory), 0, sizeof (T) * std::max<std::size_t> (count, 1));
        return memory;
    }

    // accumulator += a * b, over count complex bins
    void multiplyAccumulate (fftwf_complex* accumulator, const fftwf_complex* a, const fftwf_complex* b,
                             std::size_t count) noexcept
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            // Complex product: (ar + i ai)(br + i bi) = (ar br - ai bi) + i (ar bi + ai br).
            const float re = a[i][0] * b[i][0] - a[i][1] * b[i][1];
            const float im = a[i][0] * b[i][1] + a[i][1] * b[i][0];
            accumulator[i][0] += re;
            accumulator[i][1] += im;
        }
    }
}

FFTConvolver::FFTConvolver() = default;

FFTConvolver::~FFTConvolver()
{
    reset();
}

void FFTConvolver::clearHistory() noexcept
{
    // An empty convolver has no buffers to clear.
    if (segmentCount == 0)
        return;

    std::fill (timeBuffer, timeBuffer + fftSize, 0.0f);
    std::fill (resultBuffer, resultBuffer + fftSize, 0.0f);
    std::fill (overlap, overlap + blockSize, 0.0f);
    for (fftwf_complex* spectrum : { inputSpectrum, sumSpectrum, olderSum })
        std::memset (static_cast<void*> (spectrum), 0, sizeof (fftwf_complex) * binCount);
    std::memset (static_cast<void*> (history), 0, sizeof (fftwf_complex) * binCount * segmentCount);
    // With fill at 0, the next process call starts a fresh segment.
    fill = 0;
    newestSegment = 0;
}

void FFTConvolver::reset()
{
    {
        std::lock_guard<std::mutex> lock (plannerMutex());

        if (forwardPlan != nullptr)
            fftwf_destroy_plan (forwardPlan);

        if (inversePlan != nullptr)
            fftwf_destroy_plan (inversePlan);
    }

    forwardPlan = nullptr;
    inversePlan = nullptr;

    for (float** buffer : { &timeBuffer, &resultBuffer, &overlap })
    {
        fftwf_free (*buffer);
        *buffer = nullptr;
    }

    for (fftwf_complex** buffer : { &inputSpectrum, &sumSpectrum, &history, &irSpectra, &olderSum })
    {
        fftwf_free (*buffer);
        *buffer = nullptr;
    }

    blockSize = fftSize = binCount = segmentCount = fill = newestSegment = 0;
}

bool FFTConvolver::init (std::size_t newBlockSize, const Sample* ir, std::size_t irLen)
{
    // Starting from reset means a failure below leaves the convolver empty rather than half
    // loaded.
    reset();

    if (newBlockSize == 0)
        return false;

    // An empty impulse response leaves segmentCount at 0, so process writes zeros; this still
    // counts as success.
    if (ir == nullptr || irLen == 0)
        return true;

    // Twice the partition size holds a full input segment convolved with a full impulse segment
    // (2B - 1 samples) without circular wrap. A 2B-point real transform has B + 1 bins. Example:
    // irLen 1000, block 256 gives fftSize 512, 257 bins and 4 segments, the last holding 232
    // samples.
    const std::size_t newFftSize = 2 * newBlockSize;
    const std::size_t newBinCount = newBlockSize + 1;
    const std::size_t newSegmentCount = (irLen + newBlockSize - 1) / newBlockSize;

    timeBuffer = allocateZeroed<float> (newFftSize);
    resultBuffer = allocateZeroed<float> (newFftSize);
    overlap = allocateZeroed<float> (newBlockSize);
    inputSpectrum = allocateZeroed<fftwf_complex> (newBinCount);
    sumSpectrum = allocateZeroed<fftwf_complex> (newBinCount);
    history = allocateZeroed<fftwf_complex> (newBinCount * newSegmentCount);
    irSpectra = allocateZeroed<fftwf_complex> (newBinCount * newSegmentCount);
    olderSum = allocateZeroed<fftwf_complex> (newBinCount);

    if (timeBuffer == nullptr || resultBuffer == nullptr || overlap == nullptr || inputSpectrum == nullptr
        || sumSpectrum == nullptr || history == nullptr || irSpectra == nullptr || olderSum == nullptr)
    {
        reset();
        return false;
    }

    {
        std::lock_guard<std::mutex> lock (plannerMutex());
        // The plans are bound to these exact buffers. That is why process and init fill timeBuffer
        // and sumSpectrum in place before each fftwf_execute.
        forwardPlan = fftwf_plan_dft_r2c_1d ((int) newFftSize, timeBuffer, inputSpectrum, FFTW_ESTIMATE);
        inversePlan = fftwf_plan_dft_c2r_1d ((int) newFftSize, sumSpectrum, resultBuffer, FFTW_ESTIMATE);
    }

    if (forwardPlan == nullptr || inversePlan == nullptr)
    {
        reset();
        return false;
    }

    blockSize = newBlockSize;
    fftSize = newFftSize;
    binCount = newBinCount;

    // The inverse transform is unnormalised: fold its 1/fftSize into the impulse-response spectra.
    const float scale = 1.0f / (float) fftSize;

    for (std::size_t segment = 0; segment < newSegmentCount; ++segment)
    {
        const std::size_t start = segment * blockSize;
        const std::size_t count = std::min (blockSize, irLen - start);

        // Each impulse segment is zero padded to fftSize and sent through the same forward plan
        // and buffers that process uses.
        std::fill (timeBuffer, timeBuffer + fftSize, 0.0f);
        for (std::size_t i = 0; i < count; ++i)
            timeBuffer[i] = ir[start + i] * scale;

        fftwf_execute (forwardPlan);
        std::memcpy (irSpectra + segment * binCount, inputSpectrum, sizeof (fftwf_complex) * binCount);
    }

    // The loop left the last impulse segment in timeBuffer and inputSpectrum. Zeroing both makes
    // the first process call start from silence.
    std::fill (timeBuffer, timeBuffer + fftSize, 0.0f);
    std::memset (static_cast<void*> (inputSpectrum), 0, sizeof (fftwf_complex) * binCount);
    // This is set last because a nonzero count is what marks the convolver as loaded.
    segmentCount = newSegmentCount;
    return true;
}

void FFTConvolver::process (const Sample* input, Sample* output, std::size_t len)
{
    if (segmentCount == 0)
    {
        if (output != nullptr)
            std::fill (output, output + len, 0.0f);
        return;
    }

    std::size_t done = 0;

    while (done < len)
    {
        // Each chunk ends at the segment boundary or at the end of the input. Example: block 256,
        // fill 200, len 100 gives a 56-sample chunk that completes the segment, then a 44-sample
        // chunk that starts the next.
        const std::size_t chunk = std::min (len - done, blockSize - fill);

        // Take the input first, so that input and output may share memory.
        std::memcpy (timeBuffer + fill, input + done, sizeof (float) * chunk);

        // The whole partial segment is transformed again on every call. Its unfilled part is still
        // zero, so the result is exact up to the newest sample.
        fftwf_execute (forwardPlan);

        // Spectrum to invert = the older segments' fixed contribution + the current segment times
        // impulse segment 0.
        std::memcpy (static_cast<void*> (sumSpectrum), olderSum, sizeof (fftwf_complex) * binCount);
        multiplyAccumulate (sumSpectrum, inputSpectrum, irSpectra, binCount);

        fftwf_execute (inversePlan);

        // Result positions from fill onward line up with the samples just taken. overlap adds the
        // previous segment's spill-over at the same positions.
        for (std::size_t i = 0; i < chunk; ++i)
            output[done + i] = resultBuffer[fill + i] + overlap[fill + i];

        fill += chunk;
        done += chunk;

        if (fill == blockSize)
            completeSegment();
    }
}

void FFTConvolver::completeSegment()
{
    // The second half of the full segment's result belongs to the next segment's output.
    std::memcpy (overlap, resultBuffer + blockSize, sizeof (float) * blockSize);

    // history is a ring of segmentCount spectra, and the oldest entry is overwritten. With one
    // segment the index stays 0 and the loop below does nothing.
    newestSegment = (newestSegment + 1) % segmentCount;
    std::memcpy (history + newestSegment * binCount, inputSpectrum, sizeof (fftwf_complex) * binCount);

    // The next segment hears the completed segments through impulse-response segments 1 and later.
    std::memset (static_cast<void*> (olderSum), 0, sizeof (fftwf_complex) * binCount);
    std::size_t index = newestSegment;

    // index walks back from the newest entry, pairing the k-th newest completed segment with
    // impulse segment k. Example with 4 segments and newest 2: pairs (2,1), (1,2), (0,3).
    for (std::size_t segment = 1; segment < segmentCount; ++segment)
    {
        multiplyAccumulate (olderSum, history + index * binCount, irSpectra + segment * binCount, binCount);
        index = (index == 0) ? segmentCount - 1 : index - 1;
    }

    // Only the first half needs zeroing, because process never writes the second half, which is
    // padding.
    std::fill (timeBuffer, timeBuffer + blockSize, 0.0f);
    fill = 0;
}

} // namespace fftconvolver
