#include "PianoModel.h"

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

        /** The sustained tone of one key region: the tine's swing as a sine, through the pickup curve, on
            the body bus. Louder strikes swing wider and so come out brighter as well as louder. */
        TestData::ZoneDescription bodyZone (const Voicing& v, int region)
        {
            const int root = regionRoot (region);
            const double position = keyPosition (root);

            // Long tines ring for many seconds, short ones for about one.
            const double decay = v.sustainScale * 9.0 * std::pow (2.0, -(root - lowestKey) / 30.0);
            const double damper = v.damperSeconds * (1.6 - 0.9 * position);
            const double drive = v.drive * (1.0 - 0.2 * position);

            TestData::ZoneDescription z;
            z.name = v.title + " body " + std::to_string (regionLow (region)) + "-" + std::to_string (regionHigh (region));
            z.scrambleName = true;
            z.setInt (ZoneOffset::keyLow, regionLow (region)).setInt (ZoneOffset::keyHigh, regionHigh (region));
            z.setInt (ZoneOffset::velocityLow, 1).setInt (ZoneOffset::velocityHigh, 127);
            z.setInt (ZoneOffset::zoneKind, kOscillatorZone);
            z.setInt (ZoneOffset::osc1Waveform, kSineWaveform).setInt (ZoneOffset::osc2Waveform, 0);
            z.setFloat (ZoneOffset::oscBalance, 0.5f).setInt (ZoneOffset::oscPhaseReset, 1);
            z.setInt (ZoneOffset::outputBus, kBodyBus);

            z.setInt (ZoneOffset::AmpEnvType, 0);
            z.setFloat (ZoneOffset::AmpEnvA, 0.001f).setFloat (ZoneOffset::AmpEnvH, 0.0f);
            z.setFloat (ZoneOffset::AmpEnvD, static_cast<float> (decay)).setFloat (ZoneOffset::AmpEnvS, 0.0f);
            z.setFloat (ZoneOffset::AmpEnvR, static_cast<float> (damper));
            z.setFloat (ZoneOffset::AmpLevel, static_cast<float> (drive / kOscillatorScale));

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
            softer layer to `layerStepDb` below the layer above, and every take to its layer's level. Without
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
                const double wanted = top[region] / std::max (1, count[region])
                                      * std::pow (10.0, -(layerCount - 1 - t.layer) * v.layerStepDb / 20.0);
                trims.push_back (static_cast<float> (20.0 * std::log10 (wanted / std::max (1.0e-9, rmsOf (t.frames)))));
            }

            return trims;
        }

        void addStrikes (const Voicing& v, TestData::DataFileDescription& d)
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
            over the same range in equal steps. */
        double bodyTouchDepth (const Voicing& v, int region)
        {
            const double upper = std::max (0.0, 2.0 * keyPosition (regionRoot (region)) - 1.0);
            const double filterWidening = 1.0 + 0.12 * std::pow (upper, 1.3);
            return 1.0 - std::pow (10.0, -v.touchRangeDb / filterWidening / 20.0);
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
        bright.layerStepDb = 0.3;    // most of a hard strike is bark: its layers differ in tone rather than level
        bright.touchRangeDb = 30.6;  // and the bark widens the range of its own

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
        dark.damperThump = 0.6;
        dark.damperTine = 0.3;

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

        for (int region = 0; region < regionCount(); ++region)
        {
            d.zones.push_back (bodyZone (v, region));
            setTouch (d.zones.back(), bodyTouchDepth (v, region), v.bodyTouchCurve);
        }

        addStrikes (v, d);
        addReleases (v, d);
        addPedals (v, d);
        return d;
    }
}
