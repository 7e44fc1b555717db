#pragma once

#include "TineSynthesis.h"
#include "support/DataFileWriter.h"

#include <string>
#include <vector>

// The three piano models as instrument descriptions. Each model is the same tine-and-pickup mechanism voiced
// differently: how hard the hammer drives the tine, how close the tine sits to the pickup, how fast the body
// dies away and how much of the strike's noise and ring reaches the output.
namespace PianoModel
{
    /** The voicing of one model. */
    struct Voicing
    {
        std::string fileName;           // data file name inside the data-file folder
        std::string title;              // shown in zone names
        std::uint32_t seed = 1;

        // Body: a sine tine swing through the pickup curve, decaying over seconds.
        double drive = 0.6;             // largest swing into the pickup at full velocity (<= 0.9)
        TineSynthesis::PickupCurve pickup;
        double bodyPeak = 0.4;          // output of the body at full swing
        double bodyCutoff = 0.5;        // one-pole low-pass, engine units
        double bodyFilterDepth = 0.5;   // how far the tone darkens as the note rings
        double bodyFilterDecay = 1.2;   // seconds
        double sustainScale = 1.0;      // multiplies the body's decay times
        double damperSeconds = 0.12;    // body release after key-up (middle register)

        // A body from the voices' string stage instead of a sine: the first moments of each strike drive a
        // waveguide tuned to the key, whose ringing then goes through the same pickup curve and filter.
        bool stringBody = false;
        double stringDamping = 0.6;     // loss filter in the bass (the engine opens it toward the top)
        double exciterCutoffRatio = 1.5; // exciter low-pass corner over the key's pitch

        // Strike transient.
        double hammerLevel = 0.3;
        double hammerBrightness = 1.0;
        double bellLevel = 0.3;
        double bellDecay = 0.06;
        double barkLevel = 0.5;
        double barkDecay = 0.05;
        double attackLevel = 1.0;       // level of the strike samples against the body
        double attackCutoff = 0.8;      // one-pole low-pass on the strike, engine units

        // Touch: how velocity sets the level. A zone's level follows 1 - depth + depth * v^(5 * curve + 1), v the
        // velocity 0..1; the body's sets the swing, the strike's the strike's level on top of its layer.
        double touchRangeDb = 31.0;     // softest body swing below the hardest, in the middle of the keyboard
        double bassBarkWidening = 0.0;  // how much the strike's bark widens the range at the lowest key (share)
        double bodyTouchCurve = 0.4;
        double strikeTouchDepth = 0.972;
        double strikeTouchCurve = 0.4;
        double layerStepDb[3] = { 0.5, 0.5, 0.5 }; // how much louder each strike layer is than the one below

        // Key-up and pedal noises.
        double damperThump = 0.5;
        double damperTine = 0.5;
        double releaseLevel = 1.0;
        double pedalLevel = 1.0;
    };

    /** The voicings of piano types 0, 1 and 2, in that order. */
    std::vector<Voicing> factoryVoicings();

    /** Lowest and highest key the models play. */
    inline constexpr int lowestKey = 21;
    inline constexpr int highestKey = 108;

    /** Keys per region of strike samples and body zones. */
    inline constexpr int keysPerRegion = 4;

    /** Velocity layers of the strike samples: lowest velocity of each layer. */
    inline constexpr int layerLowVelocity[] = { 1, 40, 75, 105 };
    inline constexpr int layerCount = 4;

    /** Zone indices of the instrument. */
    inline constexpr int strikeZone = 0, releaseZone = 1, pedalZone = 2, firstBodyZone = 3;

    /** Builds the complete instrument description of a voicing. */
    TestData::DataFileDescription describe (const Voicing& voicing);
}
