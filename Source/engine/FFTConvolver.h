#pragma once
#include <cstddef>
#include <fftw3.h>

namespace fftconvolver
{

/** Sample type of the convolver. */
using Sample = float;

/** Uniformly partitioned FFT convolution of a signal with an impulse response, without added latency.

    The impulse response is cut into segments of the partition size and transformed once by init(). Every
    call of process() transforms the partly filled current input segment again, so each output sample is
    the exact linear convolution of the input up to that sample, whatever the call length; older segments
    are combined once per completed segment. All memory and FFT plans are made by init(): process() never
    allocates and never plans, so it is safe on the audio thread.
*/
class FFTConvolver
{
public:
    /** Creates an empty convolver, which outputs silence until init() succeeds. */
    FFTConvolver();

    /** Releases the plans and buffers. */
    ~FFTConvolver();

    FFTConvolver (const FFTConvolver&) = delete;
    FFTConvolver& operator= (const FFTConvolver&) = delete;

    /** Loads an impulse response of irLen samples, cut into partitions of blockSize samples.

        Any earlier impulse response and signal history are dropped first. Returns false for a
        partition size of 0, and when memory or plans cannot be had (the convolver is then left empty). An empty impulse response is accepted
        and gives silence. Allocates and makes FFT plans: never call it while the audio thread
        processes this object.
    */
    bool init (std::size_t blockSize, const Sample* ir, std::size_t irLen);

    /** Convolves len samples of input into output; input and output may be the same buffer.

        The signal history carries over from call to call. An empty convolver writes zeros.
    */
    void process (const Sample* input, Sample* output, std::size_t len);

    /** Drops the impulse response, the signal history, the buffers and the plans: the convolver is empty. */
    void reset();

    /** Forgets the signal history but keeps the impulse response, as if no input had arrived yet. Never
        allocates: safe on the audio thread while nothing else processes this object. */
    void clearHistory() noexcept;

    /** The partition size in samples, 0 while empty. */
    std::size_t getBlockSize() const noexcept { return blockSize; }

    /** The number of impulse-response segments, 0 while empty. */
    std::size_t getSegmentCount() const noexcept { return segmentCount; }

private:
    void completeSegment();

    std::size_t blockSize = 0;
    std::size_t fftSize = 0;
    std::size_t binCount = 0;
    std::size_t segmentCount = 0;
    std::size_t fill = 0;
    std::size_t newestSegment = 0;

    float* timeBuffer = nullptr;              // current input segment, zero padded to fftSize
    float* resultBuffer = nullptr;            // inverse transform output, fftSize samples
    float* overlap = nullptr;                 // tail of the previous segment's result, blockSize samples
    fftwf_complex* inputSpectrum = nullptr;   // transform of timeBuffer
    fftwf_complex* sumSpectrum = nullptr;     // inverse transform input
    fftwf_complex* history = nullptr;         // spectra of the last completed input segments, a ring
    fftwf_complex* irSpectra = nullptr;       // spectra of the impulse-response segments, scaled by 1/fftSize
    fftwf_complex* olderSum = nullptr;        // older segments' contribution to the current segment
    fftwf_plan forwardPlan = nullptr;
    fftwf_plan inversePlan = nullptr;
};

} // namespace fftconvolver
