#include "PianoModel.h"

#include "CPulseGen.h"
#include "CStiffString.h"
#include "StringExciter.h"
#include "WLF_Filter.h"

#include <algorithm>
#include <cmath>

namespace PianoModel
{
    namespace
    {
        namespace HeaderOffset = TestData::HeaderOffset;
        namespace ZoneOffset = TestData::ZoneOffset;

        constexpr std::uint32_t code (const char (&c)[5])
        {
            return (static_cast<std::uint32_t> (static_cast<unsigned char> (c[0])) << 24)
                   | (static_cast<std::uint32_t> (static_cast<unsigned char> (c[1])) << 16)
                   | (static_cast<std::uint32_t> (static_cast<unsigned char> (c[2])) << 8)
                   | static_cast<std::uint32_t> (static_cast<unsigned char> (c[3]));
        }

        // Engine values the descriptions rely on.
        constexpr int kTriggerAttack = 0, kTriggerRelease = 1, kTriggerPedalDown = 2, kTriggerPedalUp = 3;
        constexpr int kFilterOnePole = 4;
        constexpr int kOscillatorZone = 1;
        constexpr int kSineWaveform = 3;
        constexpr int kBodyBus = 1;
        constexpr int kShaperEntries = 512;
        constexpr float kShaperCentre = 256.0f;
        constexpr float kOscillatorScale = 0.25f;  // the voice scales its oscillators by this
        constexpr int kPedalRootKey = 0;           // below the keyboard, so no key-up ever releases a pedal noise

        // String bodies: the part of each strike that excites the string, and the exciter gate's length.
        constexpr double kExciterSeconds = 0.08;
        constexpr float kExciterPulseLength = 0.4f;
        constexpr float kExciterCutoffVelocity = 0.0f;  // the exciter is one strike for every velocity

        // Strike and key-up levels sit in the middle of their level controls' range, so the controls can
        // lower them a lot or raise them by 6 dB.
        constexpr float kControlledLevel = 0.5f;

        // Velocity that each strike layer is voiced for (0..1), and how many takes each layer has.
        constexpr double kLayerVelocity[layerCount] = { 0.15, 0.42, 0.7, 0.93 };
        constexpr int kLayerTakes[layerCount] = { 1, 1, 2, 2 };
        constexpr int kReleaseTakes = 2;
        constexpr int kPedalTakes = 2;

        constexpr std::int32_t kFirstReleaseGroup = 1000;
        constexpr std::int32_t kPedalDownGroup = 2000, kPedalUpGroup = 2001;

        double keyFrequency (int key)
        {
            return 440.0 * std::pow (2.0, (key - 69) / 12.0);
        }

        int regionCount()
        {
            return (highestKey - lowestKey) / keysPerRegion + 1;
        }

        int regionLow (int region) { return lowestKey + region * keysPerRegion; }
        int regionHigh (int region) { return std::min (highestKey, regionLow (region) + keysPerRegion - 1); }
        int regionRoot (int region) { return std::min (regionHigh (region), regionLow (region) + keysPerRegion / 2); }

        /** 0 at the lowest key, 1 at the highest. */
        double keyPosition (int key)
        {
            return static_cast<double> (key - lowestKey) / (highestKey - lowestKey);
        }

        /** A level in dB that makes frames stored at full scale play at `wanted`. */
        float levelDbFor (double storedGain, double wanted)
        {
            return static_cast<float> (20.0 * std::log10 (wanted / storedGain));
        }

        double peakOf (const std::vector<std::vector<float>>& takes)
        {
            double peak = 1.0e-9;

            for (const auto& take : takes)
                for (float x : take)
                    peak = std::max (peak, static_cast<double> (std::fabs (x)));

            return peak;
        }

        /** Stored full scale for a set of takes: 0.95 of the loudest, so nothing clips and all keep their
            relative levels. */
        double storageGain (const std::vector<std::vector<float>>& takes)
        {
            return 0.95 / peakOf (takes);
        }

        TestData::SampleDescription sampleOf (const std::vector<float>& frames, double gain)
        {
            TestData::SampleDescription s;
            s.format = TestData::SampleFormat::int16;
            s.left16 = TineSynthesis::toInt16 (frames, gain);
            s.sampleRate = static_cast<float> (TineSynthesis::sampleRate);
            return s;
        }

        TestData::ZoneDescription transientZone (const std::string& name, float release)
        {
            TestData::ZoneDescription z;
            z.name = name;
            z.scrambleName = true;
            z.setFloat (ZoneOffset::AmpEnvA, 0.0005f).setFloat (ZoneOffset::AmpEnvH, 0.0f);
            z.setFloat (ZoneOffset::AmpEnvD, 1.0f).setFloat (ZoneOffset::AmpEnvS, 1.0f);
            z.setFloat (ZoneOffset::AmpEnvR, release).setFloat (ZoneOffset::FiltEnvR, release);
            z.setFloat (ZoneOffset::AmpLevel, kControlledLevel);
            return z;
        }

        std::vector<float> pickupTable (const Voicing& v, double outputGain)
        {
            std::vector<float> table (kShaperEntries);

            for (int i = 0; i < kShaperEntries; ++i)
                table[static_cast<size_t> (i)] = static_cast<float> (outputGain * v.pickup (i / kShaperCentre - 1.0));

            return table;
        }

        /** Seconds for the body of a region's root to fade (the amplitude envelope's decay). */
        double bodyDecaySeconds (const Voicing& v, int root)
        {
            // Long tines ring for many seconds, short ones for about one.
            return v.sustainScale * 9.0 * std::pow (2.0, -(root - lowestKey) / 30.0);
        }

        /** Largest swing into the pickup of a region's root at full velocity. */
        double bodyDrive (const Voicing& v, int root)
        {
            return v.drive * (1.0 - 0.2 * keyPosition (root));
        }

        /** The parts every body zone shares: key region, bus, envelope, the darkening filter and the pickup. */
        TestData::ZoneDescription bodyZoneBase (const Voicing& v, int region)
        {
            const int root = regionRoot (region);
            const double position = keyPosition (root);
            const double decay = bodyDecaySeconds (v, root);
            const double damper = v.damperSeconds * (1.6 - 0.9 * position);

            TestData::ZoneDescription z;
            z.name = v.title + " body " + std::to_string (regionLow (region)) + "-" + std::to_string (regionHigh (region));
            z.scrambleName = true;
            z.setInt (ZoneOffset::keyLow, regionLow (region)).setInt (ZoneOffset::keyHigh, regionHigh (region));
            z.setInt (ZoneOffset::velocityLow, 1).setInt (ZoneOffset::velocityHigh, 127);
            z.setInt (ZoneOffset::outputBus, kBodyBus);

            z.setInt (ZoneOffset::AmpEnvType, 0);
            z.setFloat (ZoneOffset::AmpEnvA, 0.001f).setFloat (ZoneOffset::AmpEnvH, 0.0f);
            z.setFloat (ZoneOffset::AmpEnvD, static_cast<float> (decay)).setFloat (ZoneOffset::AmpEnvS, 0.0f);
            z.setFloat (ZoneOffset::AmpEnvR, static_cast<float> (damper));

            z.setInt (ZoneOffset::FilterType, kFilterOnePole);
            z.setFloat (ZoneOffset::FiltCutoff, static_cast<float> (v.bodyCutoff));
            z.setFloat (ZoneOffset::FiltKeyScale, 0.4f);
            z.setFloat (ZoneOffset::FiltEnvAmt, static_cast<float> (v.bodyFilterDepth));
            z.setInt (ZoneOffset::FiltEnvType, 0);
            z.setFloat (ZoneOffset::FiltEnvA, 0.001f).setFloat (ZoneOffset::FiltEnvH, 0.0f);
            z.setFloat (ZoneOffset::FiltEnvD, static_cast<float> (v.bodyFilterDecay * (1.3 - 0.6 * position)));
            z.setFloat (ZoneOffset::FiltEnvS, 0.35f).setFloat (ZoneOffset::FiltEnvR, static_cast<float> (damper));
            z.setFloat (ZoneOffset::FiltVelocity, 0.7f);

            // The pickup: amplitude goes in before the curve, so the swing's size sets the harmonics.
            z.setInt (ZoneOffset::shaperOn, 1).setInt (ZoneOffset::shaperPlacement, 0);
            z.setFloat (ZoneOffset::shaperOffset, 0.0f);
            z.shaperTable = pickupTable (v, v.bodyPeak / std::max (1.0e-6, v.pickup (v.drive)));
            return z;
        }

        /** RMS of frames as the player hears them by default: above the engine's output high-pass (one pole,
            140 Hz), which takes most of a bass strike's lowest pickup harmonics away. */
        double rmsOf (const std::vector<float>& frames)
        {
            const double a = std::exp (-2.0 * 3.14159265358979 * 140.0 / TineSynthesis::sampleRate);
            double sum = 0.0, low = 0.0;

            for (float x : frames)
            {
                low = x + a * (low - x);
                const double high = x - low;
                sum += high * high;
            }

            return std::sqrt (sum / static_cast<double> (std::max<size_t> (1, frames.size())));
        }

        /** Level trims (dB), one per take, that leave each region's loudest layer as voiced and bring every
            softer layer to its `layerStepDb` below the layer above, and every take to its layer's level. Without
            them a layer change would jump in level on top of the zone's velocity curve, and round-robin takes
            would differ; with them the curve sets the level and the layers set the tone (harder hammers, more
            bark). */
        template <typename Take>
        std::vector<float> layerTrimsDb (const Voicing& v, const std::vector<Take>& takes)
        {
            std::vector<double> top (static_cast<size_t> (regionCount()), 0.0);
            std::vector<int> count (top.size(), 0);

            for (const auto& t : takes)
            {
                if (t.layer == layerCount - 1)
                {
                    top[static_cast<size_t> (t.region)] += rmsOf (t.frames);
                    ++count[static_cast<size_t> (t.region)];
                }
            }

            std::vector<float> trims;

            for (const auto& t : takes)
            {
                const auto region = static_cast<size_t> (t.region);
                double belowTop = 0.0;
                for (int layer = t.layer; layer < layerCount - 1; ++layer)
                    belowTop += v.layerStepDb[layer];

                const double wanted = top[region] / std::max (1, count[region]) * std::pow (10.0, -belowTop / 20.0);
                trims.push_back (static_cast<float> (20.0 * std::log10 (wanted / std::max (1.0e-9, rmsOf (t.frames)))));
            }

            return trims;
        }

        /** The sustained tone of one key region: the tine's swing as a sine, through the pickup curve, on
            the body bus. Louder strikes swing wider and so come out brighter as well as louder. */
        TestData::ZoneDescription bodyZone (const Voicing& v, int region)
        {
            auto z = bodyZoneBase (v, region);
            z.setInt (ZoneOffset::zoneKind, kOscillatorZone);
            z.setInt (ZoneOffset::osc1Waveform, kSineWaveform).setInt (ZoneOffset::osc2Waveform, 0);
            z.setFloat (ZoneOffset::oscBalance, 0.5f).setInt (ZoneOffset::oscPhaseReset, 1);
            z.setFloat (ZoneOffset::AmpLevel, static_cast<float> (bodyDrive (v, regionRoot (region)) / kOscillatorScale));
            return z;
        }

        /** String feedback control for a region: the string alone rings twice as long as the body's envelope
            lets it, so the envelope shapes the decay and the string's loss filter only the harmonics. */
        float stringFeedback (const Voicing& v, int root)
        {
            const double secondsConstant = 2.0 * bodyDecaySeconds (v, root);
            const double gainPerPeriod = std::exp (-1.0 / (secondsConstant * keyFrequency (root)));
            return static_cast<float> (std::clamp ((gainPerPeriod - 0.9) / 0.1, 0.0, 0.999));
        }

        float exciterCutoffFor (const Voicing& v, int root)
        {
            // The exciter passes the strike's energy around the key's pitch and little above it, so the
            // string swings much as the tine does, near a sine; the pickup curve then makes the harmonics,
            // more of them the harder the strike, as for a sine body. Cutoff: (17990 c^2 + 10) Hz.
            const double hz = v.exciterCutoffRatio * keyFrequency (root);
            return static_cast<float> (std::min (1.0, std::sqrt (std::max (0.0, hz - 10.0) / 17990.0)));
        }

        /** Corner below a region's fundamental under which neither the exciter nor the string output
            carries anything: the string's loop passes a constant almost unchanged, so a thump below the
            note would otherwise build up in it and push the pickup off its centre. */
        double stringHighPassHz (int root)
        {
            return 0.5 * keyFrequency (root);
        }

        /** The band of a strike around a key's pitch: two one-pole high-passes at the low corner, then four
            one-pole low-passes at 1.2 times the pitch, so the string is driven near its fundamental only. */
        std::vector<float> aroundPitch (std::vector<float> frames, double lowCornerHz, double pitchHz)
        {
            const double high = std::exp (-2.0 * 3.14159265358979323846 * lowCornerHz / TineSynthesis::sampleRate);
            const double low = std::exp (-2.0 * 3.14159265358979323846 * 1.2 * pitchHz / TineSynthesis::sampleRate);

            for (int pass = 0; pass < 2; ++pass)
            {
                double lastIn = 0.0, lastOut = 0.0;

                for (auto& x : frames)
                {
                    const double out = high * (lastOut + x - lastIn);
                    lastIn = x;
                    lastOut = out;
                    x = static_cast<float> (out);
                }
            }

            for (int pass = 0; pass < 4; ++pass)
            {
                double state = 0.0;

                for (auto& x : frames)
                {
                    state = x + low * (state - x);
                    x = static_cast<float> (state);
                }
            }

            return frames;
        }

        /** Amplitude of the string's fundamental, after the strike has died away, when the exciter frames of a region's
            root (as stored) drive it as a voice at that velocity (0..1) would. */
        double stringResponse (const Voicing& v, int root, const std::vector<float>& exciter, double velocity)
        {
            const auto rate = static_cast<float> (TineSynthesis::sampleRate);
            ResonantLowPass1Pole filter (rate);
            filter.setCutoff (StringExciter::FilterCutoff (exciterCutoffFor (v, root), static_cast<float> (velocity), kExciterCutoffVelocity));
            CPulseGen pulse (rate);
            StringExciter::StartPulse (pulse, kExciterPulseLength, root, 1.0f, 0.0f);
            CStiffString string (TineSynthesis::sampleRate);
            string.Setup (stringFeedback (v, root), 0.0f, static_cast<float> (v.stringDamping), root);
            string.Tune (root, 1.0f, 1.0, 0.0f, 0.0f);

            const auto settled = static_cast<size_t> (0.1 * TineSynthesis::sampleRate);
            const auto end = static_cast<size_t> (0.3 * TineSynthesis::sampleRate);
            const double w = 2.0 * 3.14159265358979323846 * keyFrequency (root) / TineSynthesis::sampleRate;
            double re = 0.0, im = 0.0;

            for (size_t i = 0; i < end; ++i)
            {
                const float e = filter.ProcessLeft (i < exciter.size() ? exciter[i] : 0.0f);
                const float y = string.Process (e * pulse.ProcessLinear());

                if (i >= settled)
                {
                    re += y * std::cos (w * static_cast<double> (i));
                    im += y * std::sin (w * static_cast<double> (i));
                }
            }

            return std::max (1.0e-9, 2.0 * std::hypot (re, im) / static_cast<double> (end - settled));
        }

        /** The sustained tone of one key region from the string stage: the region's strike excites a string
            tuned to the key (the exciter frames are bound to this zone, so the strike controls leave the body
            alone); only the string is heard, through the pickup curve, on the body bus. */
        TestData::ZoneDescription stringBodyZone (const Voicing& v, int region, double response)
        {
            const int root = regionRoot (region);
            auto z = bodyZoneBase (v, region);
            z.setInt (ZoneOffset::zoneKind, 0);
            // The string's level brings its fundamental to 1, so the zone's level is the swing, as for a sine body.
            z.setFloat (ZoneOffset::AmpLevel, static_cast<float> (bodyDrive (v, root)));

            z.setInt (ZoneOffset::stringsOn, 1).setFloat (ZoneOffset::stringBalance, 0.0f);
            z.setFloat (ZoneOffset::string1Feedback, stringFeedback (v, root));
            z.setFloat (ZoneOffset::string1Stiffness, 0.0f);
            z.setFloat (ZoneOffset::string1Damping, static_cast<float> (v.stringDamping));
            z.setFloat (ZoneOffset::exciterPulseLength, kExciterPulseLength).setInt (ZoneOffset::exciterPulseMode, 0);
            z.setFloat (ZoneOffset::exciterCutoff, exciterCutoffFor (v, root));
            z.setFloat (ZoneOffset::exciterCutoffVelocity, kExciterCutoffVelocity);
            z.setFloat (ZoneOffset::exciterPulseVelocity, 0.0f).setFloat (ZoneOffset::exciterToStrings, 1.0f);
            z.setFloat (ZoneOffset::stringLevel, static_cast<float> (1.0 / response));
            z.setFloat (ZoneOffset::stringHighPass, static_cast<float> (std::max (0.0, (stringHighPassHz (root) - 20.0) / 1000.0)));
            z.setFloat (ZoneOffset::exciterOutLevel, 0.0f).setFloat (ZoneOffset::directLevel, 0.0f);
            return z;
        }

        /** The opening of each region's loudest strike, narrowed to the band around the key's pitch and bound
            to the region's string body zone for every velocity (the zone's velocity scaling sets the body's
            level and the pickup its colour, as for a sine body); returns each region's string response. */
        std::vector<double> addStringExciters (const Voicing& v, const std::vector<std::vector<float>>& strikeTakes,
                                               TestData::DataFileDescription& d)
        {
            const auto length = static_cast<size_t> (kExciterSeconds * TineSynthesis::sampleRate);
            std::vector<double> responses;

            for (int region = 0; region < regionCount(); ++region)
            {
                const int root = regionRoot (region);
                const auto& take = strikeTakes[static_cast<size_t> (region * layerCount + layerCount - 1)];
                const auto frames = aroundPitch (std::vector<float> (take.begin(), take.begin() + static_cast<std::ptrdiff_t> (std::min (length, take.size()))),
                                                 stringHighPassHz (root), keyFrequency (root));

                auto s = sampleOf (frames, storageGain ({ frames }));
                s.triggerType = kTriggerAttack;
                s.rootKey = root;
                s.keyLow = regionLow (region);
                s.keyHigh = regionHigh (region);
                s.velocityLow = 0;
                s.velocityHigh = 127;
                s.boundZone = firstBodyZone + region;

                std::vector<float> stored (s.left16.size());

                for (size_t k = 0; k < stored.size(); ++k)
                    stored[k] = static_cast<float> (s.left16[k] / 32767.0);

                responses.push_back (stringResponse (v, root, stored, 1.0));
                d.samples.push_back (std::move (s));
            }

            return responses;
        }

        /** Adds the strike samples; returns the first take of every region and layer, region by region. */
        std::vector<std::vector<float>> addStrikes (const Voicing& v, TestData::DataFileDescription& d)
        {
            struct Take
            {
                int region, layer, take;
                std::vector<float> frames;
            };

            std::vector<Take> takes;

            for (int region = 0; region < regionCount(); ++region)
            {
                const int root = regionRoot (region);
                const double position = keyPosition (root);

                for (int layer = 0; layer < layerCount; ++layer)
                {
                    for (int take = 0; take < kLayerTakes[layer]; ++take)
                    {
                        TineSynthesis::StrikeSettings s;
                        s.frequency = keyFrequency (root);
                        s.velocity = kLayerVelocity[layer] + 0.03 * take;
                        s.seconds = 0.4 - 0.22 * position;
                        s.hammerLevel = v.hammerLevel;
                        s.hammerBrightness = v.hammerBrightness;
                        s.bellLevel = v.bellLevel;
                        s.bellDecay = std::min (v.bellDecay, s.seconds / 5.0);
                        s.barkLevel = v.barkLevel * (1.0 - 0.5 * position);
                        s.barkDecay = v.barkDecay;
                        s.drive = v.drive;
                        s.pickup = v.pickup;
                        s.seed = v.seed * 7919u + static_cast<std::uint32_t> ((region * 16 + layer) * 4 + take);
                        takes.push_back ({ region, layer, take, TineSynthesis::strike (s) });
                    }
                }
            }

            const auto trims = layerTrimsDb (v, takes);

            // Each region's layer is stored at its own full scale: the soft layers are raised a lot, and a
            // playback gain that large would meet the voice's level limit.
            std::vector<std::vector<std::vector<float>>> groups (static_cast<size_t> (regionCount() * layerCount));
            for (const auto& t : takes)
                groups[static_cast<size_t> (t.region * layerCount + t.layer)].push_back (t.frames);

            for (size_t i = 0; i < takes.size(); ++i)
            {
                const auto& t = takes[i];
                const auto group = static_cast<size_t> (t.region * layerCount + t.layer);
                const double gain = storageGain (groups[group]);
                auto s = sampleOf (t.frames, gain);
                s.triggerType = kTriggerAttack;
                s.rootKey = regionRoot (t.region);
                s.keyLow = regionLow (t.region);
                s.keyHigh = regionHigh (t.region);
                s.velocityLow = layerLowVelocity[t.layer];
                s.velocityHigh = t.layer + 1 < layerCount ? layerLowVelocity[t.layer + 1] - 1 : 127;
                s.roundRobinGroup = kLayerTakes[t.layer] > 1 ? 1 + t.region * layerCount + t.layer : 0;
                s.levelDb = levelDbFor (gain, v.attackLevel / kControlledLevel) + trims[i];
                d.samples.push_back (std::move (s));
            }

            std::vector<std::vector<float>> firstTakes;

            for (const auto& t : takes)
                if (t.take == 0)
                    firstTakes.push_back (t.frames);

            return firstTakes;
        }

        void addReleases (const Voicing& v, TestData::DataFileDescription& d)
        {
            std::vector<std::vector<float>> frames;

            for (int region = 0; region < regionCount(); ++region)
            {
                for (int take = 0; take < kReleaseTakes; ++take)
                {
                    TineSynthesis::DamperSettings s;
                    s.frequency = keyFrequency (regionRoot (region));
                    s.thumpLevel = v.damperThump * (1.0 - 0.4 * keyPosition (regionRoot (region)));
                    s.tineLevel = v.damperTine;
                    s.seed = v.seed * 104729u + static_cast<std::uint32_t> (region * 4 + take);
                    frames.push_back (TineSynthesis::damper (s));
                }
            }

            const double gain = storageGain (frames);

            for (int region = 0, i = 0; region < regionCount(); ++region)
            {
                for (int take = 0; take < kReleaseTakes; ++take, ++i)
                {
                    auto s = sampleOf (frames[static_cast<size_t> (i)], gain);
                    s.triggerType = kTriggerRelease;
                    s.rootKey = regionRoot (region);
                    s.keyLow = regionLow (region);
                    s.keyHigh = regionHigh (region);
                    s.velocityLow = 0;
                    s.velocityHigh = 127;
                    s.boundZone = releaseZone;
                    s.roundRobinGroup = kFirstReleaseGroup + region;
                    s.levelDb = levelDbFor (gain, 0.25 * v.releaseLevel / kControlledLevel);
                    d.samples.push_back (std::move (s));
                }
            }
        }

        void addPedals (const Voicing& v, TestData::DataFileDescription& d)
        {
            std::vector<std::vector<float>> frames;

            for (int down = 1; down >= 0; --down)
                for (int take = 0; take < kPedalTakes; ++take)
                    frames.push_back (TineSynthesis::pedal (down == 1, 1.0, v.seed * 31u + static_cast<std::uint32_t> (down * 8 + take)));

            const double gain = storageGain (frames);

            for (size_t i = 0; i < frames.size(); ++i)
            {
                const bool down = i < static_cast<size_t> (kPedalTakes);
                auto s = sampleOf (frames[i], gain);
                s.triggerType = down ? kTriggerPedalDown : kTriggerPedalUp;
                s.rootKey = kPedalRootKey;
                s.boundZone = pedalZone;
                s.roundRobinGroup = down ? kPedalDownGroup : kPedalUpGroup;
                s.levelDb = levelDbFor (gain, 0.3 * v.pedalLevel);
                d.samples.push_back (std::move (s));
            }
        }

        /** The zone's velocity response: its level follows 1 - depth + depth * v^(5 * curve + 1). A deep,
            slightly bowed curve spreads the softest to the hardest touch over more than 30 dB in even steps. */
        void setTouch (TestData::ZoneDescription& z, double depth, double curve)
        {
            z.setFloat (ZoneOffset::AmpVelocity, static_cast<float> (depth));
            z.setFloat (ZoneOffset::VelocityCurve, static_cast<float> (curve));
        }

        /** Depth of a region's body velocity curve. A soft touch also closes the body's filter; in the upper
            half, where the filter's cutoff nears the fundamental, that takes some of the fundamental with it and
            widens the range, so the curve itself is made shallower there and every region spreads its touch
            over the same range in equal steps; a strong bark does the same in the bass. */
        double bodyTouchDepth (const Voicing& v, int region)
        {
            const double position = keyPosition (regionRoot (region));
            const double upper = std::max (0.0, 2.0 * position - 1.0), lower = std::max (0.0, 1.0 - 2.0 * position);
            const double widening = 1.0 + 0.12 * std::pow (upper, 1.3) + v.bassBarkWidening * lower;
            return 1.0 - std::pow (10.0, -v.touchRangeDb / widening / 20.0);
        }

        void describeHeader (TestData::HeaderDescription& h)
        {
            h.setInt (HeaderOffset::resonanceMode, 1);  // a pedal pressed while notes die away catches them again
            h.setInt (HeaderOffset::voiceMode, 0).setInt (HeaderOffset::damperMode, 0);
            h.setInt (HeaderOffset::bendUpRange, 2).setInt (HeaderOffset::bendDownRange, 2);
            h.setFloat (HeaderOffset::modWheelScale, 1.0f).setFloat (HeaderOffset::expressionScale, 1.0f);
            h.setFloat (HeaderOffset::pressureScale, 1.0f);
            h.setInt (HeaderOffset::lfo1Waveform, 1).setFloat (HeaderOffset::lfo1Rate, 5.0f);
            h.setInt (HeaderOffset::lfo2Waveform, 1).setFloat (HeaderOffset::lfo2Rate, 4.0f);
            h.setInt (HeaderOffset::layerAllZones, 0);
            h.setFloat (HeaderOffset::resonanceLevel, 0.5f);

            // The seven engine controls, in the order the engine binds them: strike level, pitch and tone;
            // key-up level and pitch; pedal-noise level; the tine's offset from the pickup.
            constexpr std::uint8_t aroundLoaded = 1, linear = 0;
            constexpr std::int32_t everyZone = -1;
            h.setUserParameter (0, aroundLoaded, strikeZone, code ("uzal"));
            h.setUserParameter (1, linear, strikeZone, code ("uzct"));
            h.setUserParameter (2, aroundLoaded, strikeZone, code ("uzfc"));
            h.setUserParameter (3, aroundLoaded, releaseZone, code ("uzal"));
            h.setUserParameter (4, linear, releaseZone, code ("uzct"));
            h.setUserParameter (5, linear, everyZone, code ("updn"));
            h.setUserParameter (6, linear, everyZone, code ("uzwo"));
        }
    }

    //==============================================================================
    std::vector<Voicing> factoryVoicings()
    {
        std::vector<Voicing> voicings (3);

        // Mellow: tine set well back from the pickup, soft hammer tips, little bell.
        auto& mellow = voicings[0];
        mellow.fileName = "ZanCorvala2025_Type1.bin";
        mellow.title = "Mellow";
        mellow.seed = 11;
        mellow.drive = 0.55;
        mellow.pickup = { 2.6, 1.3 };
        mellow.bodyPeak = 0.38;
        mellow.bodyCutoff = 0.42;
        mellow.bodyFilterDepth = 0.45;
        mellow.hammerLevel = 0.22;
        mellow.hammerBrightness = 0.8;
        mellow.bellLevel = 0.18;
        mellow.barkLevel = 0.25;

        // Bright: tine close to the pole piece, hard hammer tips: strong even harmonics when played hard.
        auto& bright = voicings[1];
        bright.fileName = "ZanCorvala2025_Type2.bin";
        bright.title = "Bright";
        bright.seed = 23;
        bright.drive = 0.85;
        bright.pickup = { 1.35, 0.42 };
        bright.bodyPeak = 0.42;
        bright.bodyCutoff = 0.72;
        bright.bodyFilterDepth = 0.55;
        bright.bodyFilterDecay = 0.9;
        bright.sustainScale = 0.85;
        bright.hammerLevel = 0.35;
        bright.hammerBrightness = 1.4;
        bright.bellLevel = 0.45;
        bright.bellDecay = 0.05;
        bright.barkLevel = 1.0;
        bright.attackCutoff = 0.95;
        // Most of a hard strike is bark: the layers differ more in tone than in level, but for the hardest,
        // whose bark rises over the body; and the bark widens the range of its own.
        bright.layerStepDb[0] = bright.layerStepDb[1] = 0.3;
        bright.layerStepDb[2] = 1.15;
        bright.touchRangeDb = 29.6;
        bright.bassBarkWidening = 0.06;

        // Dark: heavy tone bars that ring long, felt-covered hammers, a pickup set far back.
        auto& dark = voicings[2];
        dark.fileName = "ZanCorvala2025_Type5.bin";
        dark.title = "Dark";
        dark.seed = 37;
        dark.drive = 0.5;
        dark.pickup = { 3.2, 1.6 };
        dark.bodyPeak = 0.4;
        dark.bodyCutoff = 0.3;
        dark.bodyFilterDepth = 0.4;
        dark.bodyFilterDecay = 2.0;
        dark.sustainScale = 1.6;
        dark.damperSeconds = 0.2;
        dark.hammerLevel = 0.14;
        dark.hammerBrightness = 0.6;
        dark.bellLevel = 0.12;
        dark.bellDecay = 0.08;
        dark.barkLevel = 0.15;
        dark.attackCutoff = 0.55;
        dark.strikeTouchDepth = 0.985;  // a soft touch on felt is nearly all tone: the felt's own sound fades first
        dark.damperThump = 0.6;
        dark.damperTine = 0.3;
        dark.stringBody = true;
        dark.stringDamping = 0.95;

        return voicings;
    }

    TestData::DataFileDescription describe (const Voicing& v)
    {
        TestData::DataFileDescription d;
        d.compactZones = false;
        d.masked = true;
        describeHeader (d.header);

        auto strike = transientZone (v.title + " strike", 0.06f);
        strike.setInt (ZoneOffset::FilterType, kFilterOnePole);
        strike.setFloat (ZoneOffset::FiltCutoff, static_cast<float> (v.attackCutoff));
        setTouch (strike, v.strikeTouchDepth, v.strikeTouchCurve);
        d.zones.push_back (strike);
        d.zones.push_back (transientZone (v.title + " key-up", 0.05f));
        auto pedal = transientZone (v.title + " pedal", 0.1f);
        pedal.setFloat (ZoneOffset::AmpLevel, 1.0f);
        d.zones.push_back (pedal);

        const auto strikeTakes = addStrikes (v, d);
        addReleases (v, d);
        addPedals (v, d);

        if (v.stringBody)
        {
            const auto responses = addStringExciters (v, strikeTakes, d);

            for (int region = 0; region < regionCount(); ++region)
                d.zones.push_back (stringBodyZone (v, region, responses[static_cast<size_t> (region)]));
        }
        else
        {
            for (int region = 0; region < regionCount(); ++region)
                d.zones.push_back (bodyZone (v, region));
        }

        for (int region = 0; region < regionCount(); ++region)
            setTouch (d.zones[static_cast<size_t> (firstBodyZone + region)], bodyTouchDepth (v, region), v.bodyTouchCurve);

        return d;
    }
}
