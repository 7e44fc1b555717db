#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** The sympathetic-string bank: 88 strings for keys 21..108 and a body delay line. The player's key and
    pedal handlers keep its dampers up to date and the tuning keeps its frequency table; it is never
    rendered, so only that state is kept (no delay lines for the 88 strings).
*/
class CPianoHarp
{
public:
    /** Strings in the bank, one per key from lowestKey. */
    static constexpr int numStrings = 88;
    /** Key of string 0. */
    static constexpr int lowestKey = 21;
    /** Strings 0..numDampedStrings-1 have a damper; the rest always ring. */
    static constexpr int numDampedStrings = 70;
    /** Coefficient of a damped string. */
    static constexpr float dampedCoefficient = 0.85f;
    /** Resonance gain per user unit of resonance level. */
    static constexpr float resonanceGainPerUnit = 0.00125f;
    /** Length of the body delay line in seconds when it is on. */
    static constexpr float bodyDelaySeconds = 0.007f;

    /** One string (or the body line): delay, damper coefficient and filter states. */
    struct StringStruct
    {
        int32_t integerDelay = 1;
        int32_t writeIndex = 0;
        float delay = 0.0f;          /**< 0.5 x sampleRate / frequency - 1 */
        float coefficient = dampedCoefficient;
        float state[2] = { 0.0f, 0.0f };
    };

    /** Builds the bank for a sample rate: strings 0..69 damped and not held, 70..87 held and ringing,
        pedal up, frequency table for A4 = 440 Hz, body delay on (0.007 s).
    */
    explicit CPianoHarp (float sampleRate);

    /** Key down on string k (0..69): held, damper lifted. Other k are ignored. */
    void HoldString (int k) noexcept;

    /** Key up on string k (0..69): not held and, unless the pedal is down, damped. Other k are ignored. */
    void ReleaseString (int k) noexcept;

    /** Pedal flag: down lifts every damper of strings 0..69, up damps those whose key is not held. */
    void SetPedal (bool down) noexcept;

    /** Silences everything: every record's write index, states and the body line zeroed. */
    void Clear() noexcept;

    /** Turns the body delay on or off; when the flag changes the line is rebuilt with 0.007 x sampleRate
        samples when on, 1 when off, and its position and state restart. The constructor makes the line's room at
        its longest, once, and this only changes how much of it the line holds, so it never allocates: a new
        instrument may set it on the render thread.
    */
    void SetBodyDelay (bool on) noexcept;

    /** Retunes the frequency table to A4 = hz with the engine's octave stretch centred on key 64, and the
        strings' delays with it.
    */
    void SetTuning (float hz) noexcept;

    /** Stretch factor of key n: 0.995 + n / 12800. */
    static float StretchFactor (int n) noexcept;

    /** Sets the resonance gain from the user's resonance level (gain = level x 0.00125). */
    void setResonanceLevel (float level) noexcept { resonanceGain = level * resonanceGainPerUnit; }

    /** Frequency of MIDI key n in Hz (0 for keys outside 0..127). */
    float getFrequency (int n) const noexcept;
    /** Overwrites the frequency of MIDI key n; strings follow. */
    void setFrequency (int n, float hz) noexcept;

    /** Whether string k's key is held (false out of range). */
    bool isHeld (int k) const noexcept;
    /** Damper coefficient of string k (0 out of range). */
    float getCoefficient (int k) const noexcept;
    /** Undamped coefficient of string k: 0.993 + k x 5.6e-5 (0 out of range). */
    float getUndampedCoefficient (int k) const noexcept;
    /** The pedal flag. */
    bool isPedalDown() const noexcept { return pedal != 0; }
    /** The body-delay flag. */
    bool hasBodyDelay() const noexcept { return bodyDelay != 0; }
    /** A string record (k clamped to the bank). */
    const StringStruct& getString (int k) const noexcept;
    /** The body line's record. */
    const StringStruct& getBodyString() const noexcept { return body; }
    /** Samples held by the body line. */
    size_t getBodyBufferSize() const noexcept { return bodyLength; }

    float sampleRate;                  /**< samples per second */
    float resonanceGain = 0.000625f;   /**< gain of the bank's output */

private:
    float undamped[numStrings];
    bool held[numStrings];
    uint8_t pedal = 0;
    float frequencies[128];
    uint8_t bodyDelay = 0;
    StringStruct strings[numStrings];
    StringStruct body;
    std::vector<float> bodyBuffer;     /**< the body line's room, made once at its longest */
    size_t bodyLength = 0;             /**< samples of that room the line holds now */
    // Two one-pole tone filters of the bank's output: feedback, input gain, state.
    float toneFilterA[3] = { 0.95f, 0.050000012f, 0.0f };
    float toneFilterB[3] = { 0.95f, 0.050000012f, 0.0f };

    void updateStringDelay (int k) noexcept;
    static void setDelay (StringStruct& s, float d) noexcept;
};
