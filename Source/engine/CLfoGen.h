#pragma once

#include <cstdint>

/** The engine's table oscillator at control rate: 257-point tables with linear interpolation, a 32-bit
    phase whose top 8 bits index the table, and a held random step per cycle for waveforms 5 and up.
*/
class CLfoGen
{
public:
    /** Waveform numbers as stored in `waveform`. */
    enum WaveformType : int32_t
    {
        waveTriangle    = 0,
        waveSine        = 1,
        waveRisingSaw   = 2,
        waveFallingSaw  = 3,
        waveSquare      = 4,
        waveRandom      = 5
    };

    /** Memory order of `tables`. */
    enum TableIndex
    {
        tableSine = 0,
        tableTriangle,
        tableSquare,
        tableRisingSaw,
        tableFallingSaw,
        numTables
    };

    /** Entries per table: 256 plus one that closes the cycle for interpolation. */
    static constexpr int tableSize = 257;

    /** Builds a triangle LFO at 1 Hz for a control rate (ticks per second). Call CreateTables before use. */
    explicit CLfoGen (float controlRate = 500.0f);

    /** Fills the five tables, each spanning -0.5..+0.5. */
    void CreateTables() noexcept;

    /** Stores the waveform; 0..5 also choose the table, 6 and up keep the table as it was. */
    void setWaveform (int32_t newWaveform) noexcept;

    /** Phase increment for a frequency: (int) (hz x 256 x secondsPerTick x phaseScale), truncated. */
    uint32_t IncrementFor (double hz) const noexcept;

    /** Sets `increment` for a frequency in Hz. */
    void setFrequency (double hz) noexcept { increment = IncrementFor (hz); }

    /** One control tick: advances the phase and returns the value of the phase before the advance
        (or the held random step).
    */
    float Tick() noexcept;

    float phaseScale = 16777216.0f;        /**< phase units per cycle / 256 */
    float controlRate;                     /**< ticks per second */
    float secondsPerTick;                  /**< 1 / controlRate */
    float fractionScale = 5.9604645e-08f;  /**< 2^-24 */
    float heldValue = 0.0f;                /**< current random step */
    int32_t waveform = waveTriangle;       /**< see WaveformType; 5 and above are random steps */
    uint32_t phase = 0;                    /**< one cycle is 2^32: top 8 bits index, low 24 bits fraction */
    uint32_t increment;                    /**< phase advance per tick */
    const float* table;                    /**< table of the current waveform */
    float tables[numTables][tableSize] = {};   /**< in TableIndex order */

    CLfoGen (const CLfoGen&) = delete;
    CLfoGen& operator= (const CLfoGen&) = delete;
};
