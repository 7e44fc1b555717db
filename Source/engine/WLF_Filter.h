#pragma once

#include <cstdint>

/** Common interface of the voice filters. Cutoff values are normalised (about 0..1); each filter maps
    them to a frequency in its own way. There is no virtual destructor on purpose: every filter is owned
    and destroyed through its own type, the base only serves per-sample dispatch.
*/
class WLF_Filter
{
public:
    /** Sets the normalised cutoff. */
    virtual void setCutoff (float cutoff) = 0;
    /** Sets the resonance in the filter's own range. */
    virtual void setResonance (float resonance) = 0;
    /** Chooses separate left and right states (true) or filtering the left channel and copying it to the right. */
    virtual void setStereo (bool stereo) = 0;
    /** Filters one stereo frame in place. */
    virtual void Process (float& left, float& right) = 0;
    /** Filters numFrames frames in place, exactly as as many Process calls would. */
    virtual void ProcessFrames (float* left, float* right, int numFrames)
    {
        for (int i = 0; i < numFrames; ++i)
            Process (left[i], right[i]);
    }
    /** Clears the filter state. */
    virtual void Reset() = 0;

protected:
    WLF_Filter() = default;
    ~WLF_Filter() = default;
    WLF_Filter (const WLF_Filter&) = default;
    WLF_Filter& operator= (const WLF_Filter&) = default;
};

//==============================================================================
/** 12 dB per octave state-variable filter (Chamberlin form) with selectable output. */
class StereoSVF12 : public WLF_Filter
{
public:
    /** Output choice, by the zone's filter type number. */
    enum OutputType
    {
        outputInput    = 0,
        outputLowPass  = 1,
        outputHighPass = 2,
        outputBandPass = 3
    };

    /** Builds the filter for a sample rate: q 1, input gain 1, zero states, low-pass output, stereo. */
    explicit StereoSVF12 (float sampleRate);
    ~StereoSVF12() = default;

    void setCutoff (float cutoff) override;
    /** Recomputes damping and input gain; setting the same value again does nothing. */
    void setResonance (float resonance) override;
    void setStereo (bool stereo) override;
    void Process (float& left, float& right) override;
    /** The frames through ProcessStereo or ProcessMono, chosen once for all of them. */
    void ProcessFrames (float* left, float* right, int numFrames) override;
    /** Clears low, band and high of both channels; the inputs are kept. */
    void Reset() override;

    /** Selects which state both channels read as output: 1 low-pass, 2 high-pass, 3 band-pass, any other
        value the unfiltered input.
    */
    void setOutput (int filterType);

    /** Updates both channels. */
    void CalcStereo();
    /** Updates the left channel and copies its states into the right channel's. */
    void CalcMono();

    float coefficientScale;   /**< 4 / sampleRate */
    float maxFrequency;       /**< sampleRate / 4 */
    float f = 0.0f;           /**< frequency coefficient */
    float q = 1.0f;           /**< damping */
    float inputGain = 1.0f;   /**< sqrt (q) */
    float resonance = 0.0f;   /**< last resonance set */
    float inputLeft = 0.0f, lowLeft = 0.0f, bandLeft = 0.0f, highLeft = 0.0f;       /**< left input and states */
    float inputRight = 0.0f, lowRight = 0.0f, bandRight = 0.0f, highRight = 0.0f;   /**< right input and states */
    float* outputLeft;        /**< state read as the left output */
    float* outputRight;       /**< state read as the right output */
    void (StereoSVF12::*calc)() = &StereoSVF12::CalcStereo;   /**< CalcStereo or CalcMono */

    StereoSVF12 (const StereoSVF12&) = delete;
    StereoSVF12& operator= (const StereoSVF12&) = delete;
};

//==============================================================================
/** Four-stage ladder low-pass with a saturating feedback loop; cutoff 0..1 maps to 1..20000 Hz. */
class WLF_LadderFilter : public WLF_Filter
{
public:
    /** Builds the filter for a sample rate: cutoff 1.0, feedback 0.5, zero states, stereo. */
    explicit WLF_LadderFilter (float sampleRate);
    ~WLF_LadderFilter() = default;

    /** cutoff = c limited to 0..1. */
    void setCutoff (float cutoff) override;
    /** Feedback k = 0.5 for negative values, else min (r, 1) + 0.5. */
    void setResonance (float resonance) override;
    void setStereo (bool stereo) override;
    void Process (float& left, float& right) override;
    /** The frames through ProcessStereo or ProcessMono, chosen once for all of them. */
    void ProcessFrames (float* left, float* right, int numFrames) override;
    /** Clears all eight stage states. */
    void Reset() override;

    /** Filters left and right with separate states. */
    void ProcessStereo (float& left, float& right);
    /** Filters left and copies the result to right. */
    void ProcessMono (float& left, float& right);

    /** Gain per stage for the current cutoff (cached; recomputed by setCutoff). */
    float getStageGain() const noexcept { return g; }

    float cutoff = 1.0f;      /**< normalised cutoff 0..1 */
    float k = 0.5f;           /**< feedback 0.5..1.5 */
    float sampleRate;         /**< samples per second */
    float s1Left = 0.0f, s2Left = 0.0f, s3Left = 0.0f, s4Left = 0.0f;       /**< left stage states */
    float s1Right = 0.0f, s2Right = 0.0f, s3Right = 0.0f, s4Right = 0.0f;   /**< right stage states */
    float twoPi = 6.2831841f; /**< the engine's single-precision 2 pi for this filter */
    void (WLF_LadderFilter::*process) (float&, float&) = &WLF_LadderFilter::ProcessStereo;   /**< ProcessStereo or ProcessMono */

private:
    float g = 0.0f;
    void updateStageGain();
    float processChannel (float input, float& s1, float& s2, float& s3, float& s4) const noexcept;
};

//==============================================================================
/** One-pole low-pass with feedback gain; resonance r raises the low-frequency gain to 1 / (1 - r). */
class ResonantLowPass1Pole : public WLF_Filter
{
public:
    /** Builds the filter for a sample rate, set for 18000 Hz with no resonance, stereo. */
    explicit ResonantLowPass1Pole (float sampleRate);
    ~ResonantLowPass1Pole() = default;

    /** Maps c to (17990 c^2 + 10) Hz and applies the stored resonance. */
    void setCutoff (float cutoff) override;
    /** Stores r limited to 0..0.5; it takes effect at the next setCutoff. */
    void setResonance (float resonance) override;
    void setStereo (bool stereo) override;
    void Process (float& left, float& right) override;
    /** The frames through ProcessStereo or ProcessMono, chosen once for all of them. */
    void ProcessFrames (float* left, float* right, int numFrames) override;
    /** Clears both states. */
    void Reset() override;

    /** Filters one sample through the left state only and returns it (the string exciter's use). */
    float ProcessLeft (float input) noexcept
    {
        stateLeft = stateLeft + a * (input - feedback * stateLeft);
        return stateLeft;
    }

    /** Filters left and right with separate states. */
    void ProcessStereo (float& left, float& right);
    /** Filters left and copies the result to right. */
    void ProcessMono (float& left, float& right);

    float sampleRate;         /**< samples per second */
    float cutoffSquared = 1.0f;   /**< square of the last cutoff */
    float resonance = 0.0f;   /**< 0..0.5 */
    float a;                  /**< coefficient */
    float feedback = 1.0f;    /**< 1 - resonance */
    float stateLeft = 0.0f, stateRight = 0.0f;   /**< filter states */
    void (ResonantLowPass1Pole::*process) (float&, float&) = &ResonantLowPass1Pole::ProcessStereo;   /**< ProcessStereo or ProcessMono */
};
