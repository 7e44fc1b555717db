#pragma once

#include "CAHDSRenv.h"
#include "CPulseGen.h"
#include "CStiffString.h"
#include "Oscillator.h"
#include "WLF_Filter.h"
#include "WLF_InstrumentData.h"

#include <atomic>
#include <cstdint>
#include <string>

/** One playing note: a sample read from memory or two oscillators, optionally fed through a pair of
    waveguide strings, then a waveshaper, a filter, the amplitude envelope and pan.

    The player owns a fixed pool of voices, binds a voice with setZoneAndSample, starts it with NoteOn and
    releases or cuts it through its envelopes; its frame render runs the control updates of each sounding
    voice once per control tick (writing `increment`, `ampLevel`, the filter cutoff, the oscillator and string
    tuning, and the level follower) and ProcessSample once per output sample. The fields are public because
    the player drives them directly. Every sample is held whole in memory, so a voice never reads the data
    file itself and never starts a thread.

    Audio thread only, apart from `tuningRatio`, which the tuning option may write from another thread.
*/
class WLF_Voice
{
public:
    /** A play function: reads the frame pair at `position`. */
    using PlayFunction = void (WLF_Voice::*) (float& left, float& right);

    /** Samples per envelope tick. */
    static constexpr int32_t envelopeTicksDivider = 4;

    /** Builds a free voice for an output sample rate; the control rate sets how fast the level follower
        falls (-40 dB in a quarter second of control ticks).
    */
    WLF_Voice (float sampleRate, float controlRate);

    /** Binds the voice to a zone and a sample record with its loaded frames (none for oscillator zones):
        envelopes, filter, tuning, pan and the play function are set up from them.
    */
    void setZoneAndSample (WLF::KeyZoneStruct* zone, const WLF::SingleSampleStruct* sample, const WLF::StereoSampleStruct* frames);

    /** Starts a note (retrigger true) or retunes a sounding voice for legato (retrigger false).
        Velocity 0 counts as the softest velocity.
    */
    void NoteOn (int note, int velocity, bool retrigger);

    /** Produces one output sample pair; a voice that ends sets `note` to -1 and `level` to 0 and outputs
        silence. Call only while `note` >= 0.
    */
    void ProcessSample (float& left, float& right) noexcept;

    /** Produces numFrames samples, exactly as as many ProcessSample calls would (stopping where the voice
        ends), adding each left output into left[i] when left is not null. An oscillator voice without strings
        runs stage by stage over the frames, so the steps of different samples overlap. Call only while
        `note` >= 0.
    */
    void ProcessBlock (float* left, int numFrames) noexcept;

    /** Reads a stereo frame pair at `position` by linear interpolation. */
    void PlayStereoSample (float& left, float& right) noexcept;

    /** Reads a mono frame at `position` by linear interpolation and copies it to both channels. */
    void PlayMonoSample (float& left, float& right) noexcept;

    /** True for a sounding voice that WLF_VoiceLanes can render beside others: one sine oscillator, no
        strings, a mono pickup curve taking the level before it, then the one-pole filter (the piano bodies).
    */
    bool canRunSideBySide() const noexcept;

    /** Ends the voice at once without sound: free, level 0, envelopes stopped. */
    void EndVoice() noexcept;

    /** The waveshaper: Catmull-Rom interpolation of the zone's table, offset so that 0 maps to 0. */
    float Shape (float x) const noexcept;

    //==============================================================================
    int32_t note = -1;                                  /**< key played; -1 = free */
    int32_t triggerType = 0;                            /**< 0 attack, 1 release, 2 pedal down, 3 pedal up */
    int32_t exclusiveGroup = 0;                         /**< copied from the sample record */
    float level = 0.0f;                                 /**< follower of the output magnitude: the player's loudness measure */
    const WLF::SingleSampleStruct* sample = nullptr;    /**< sample record (the player's placeholder for oscillator zones) */
    WLF::KeyZoneStruct* zone = nullptr;                 /**< key zone */
    const WLF::StereoSampleStruct* loadedFrames = nullptr;    /**< frames of the sample; none for oscillator zones */
    int32_t loadMode = 0;                               /**< the player's sample load mode (always 0: samples held whole) */
    float sampleRate;                                   /**< output sample rate */
    std::string dataFilePath;                           /**< path of the loaded data file */
    bool masked = false;                                /**< the data file's sample bytes are masked */
    bool fadingOut = false;                             /**< fading out on tables the player has replaced */
    uint32_t fadeGeneration = 0;                        /**< which replaced tables it fades out on */

    StereoSVF12 svf;                                    /**< filter types 1..3 and any unknown type */
    ResonantLowPass1Pole onePole;                       /**< filter type 4 */
    WLF_LadderFilter ladder;                            /**< filter type 5 */
    WLF_Filter* filter;                                 /**< the filter in use, one of the three */

    CAHDSRenv ampEnvelope;                              /**< amplitude envelope */
    CAHDSRenv filterEnvelope;                           /**< filter (and pitch) envelope */

    double position = 0.0;                              /**< playback position in frames */
    double baseIncrement = 0.0;                         /**< frames per output sample for the note */
    double increment = 0.0;                             /**< frames per output sample in use (set by the control tick) */
    double rateRatio = 0.0;                             /**< frames' sample rate / output sample rate; 1 for oscillators */
    double pitchRatio = 1.0;                            /**< tuning ratio x transpose, coarse tune and the sample's fine tune */
    std::atomic<float> tuningRatio { 1.0f };            /**< tuning frequency / 440; written by the tuning option */
    float panLeft = 1.0f, panRight = 1.0f;              /**< output gains */
    float filterKeyScale = 1.0f;                        /**< cutoff key scaling */
    double pitchBend = 0.0;                             /**< bend position x bend range */
    float ampOut = 0.0f;                                /**< amplitude envelope output x `ampLevel` */
    float filterEnvOut = 0.0f;                          /**< filter envelope output */
    float pitchEnvOut = 0.0f;                           /**< pitch envelope, set by the control tick */
    float baseLevel = 1.0f;                             /**< note level from zone level, sample level and key */
    float ampLevel = 0.0f;                              /**< `baseLevel` x amplitude modulation, 0..4 (set by the control tick) */
    float lastOutput = 0.0f;                            /**< left + right of the last output sample */
    float levelRelease;                                 /**< per-tick fall of the level follower */
    int32_t envelopeDivider = envelopeTicksDivider;     /**< samples per envelope tick */
    int32_t envelopeCounter = 0;                        /**< samples since the last envelope tick */

    Oscillator osc1, osc2;                              /**< oscillators of oscillator zones */
    float osc2Frequency = 440.0f;                       /**< oscillator 2's frequency for the note's base pitch */
    float osc1Gain = 1.0f, osc2Gain = 1.0f;             /**< oscillator balance gains */

    CStiffString string1, string2;                      /**< the two strings */
    CPulseGen pulse;                                    /**< exciter gate */
    float string1Gain = 1.0f, string2Gain = 1.0f;       /**< string balance gains */
    PulseProcessFunction pulseProcess = &CPulseGen::ProcessLinear;   /**< the gate's processing member */
    ResonantLowPass1Pole exciterFilter;                 /**< exciter low-pass */

    /** High-pass on the strings' output: its state follows the input, the output is input minus state. */
    struct StringHighPassStruct
    {
        float coefficient = 0.0f;
        float state = 0.0f;
    };

    StringHighPassStruct stringHighPassFilter;          /**< high-pass on the string output */
    PlayFunction playFunction = &WLF_Voice::PlayMonoSample;   /**< PlayStereoSample or PlayMonoSample */

    WLF_Voice (const WLF_Voice&) = delete;
    WLF_Voice& operator= (const WLF_Voice&) = delete;

private:
    friend class WLF_VoiceLanes;

    double lastPlayablePosition = 0.0;                  // the sample ends at or beyond this position
    bool oscillatorZone = false;

    enum class StringOutcome
    {
        sounding,
        finished,
        ranAway
    };

    void processOscillatorBlock (float* left, int numFrames) noexcept;
    bool canRunSinePickupBlock() const noexcept;
    void processSinePickupBlock (float* left, int numFrames) noexcept;
    void setUpStrings (float v);
    void tuneStrings();
    StringOutcome processStrings (float& left, float& right) noexcept;
    void endSilently (float& left, float& right, bool ranAway) noexcept;
};
