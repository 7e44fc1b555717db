// Writes a few valid instrument data files into a folder, as the starting corpus of the loader fuzzer:
// every record format, masking, stereo, strings, oscillators, pedal samples and round robin.

#include "support/DataFileWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
    TestData::SampleDescription sample (int trigger, int frames, bool stereo, bool sixteenBit)
    {
        TestData::SampleDescription s;
        s.triggerType = trigger;
        s.rootKey = 60;

        for (int i = 0; i < frames; ++i)
        {
            // A sawtooth repeating every 50 frames: i = 0 gives -0.5 and i = 49 gives 0.48.
            const float value = static_cast<float> (i % 50 - 25) / 50.0f;

            if (sixteenBit)
            {
                // Set on every 16-bit frame; float samples keep the description's default format.
                s.format = TestData::SampleFormat::int16;
                s.left16.push_back (static_cast<int16_t> (value * 32767.0f));

                // The right channel is the negated left, so the two stereo channels differ.
                if (stereo)
                    s.right16.push_back (static_cast<int16_t> (-value * 32767.0f));
            }
            else
            {
                s.leftFloat.push_back (value);

                if (stereo)
                    s.rightFloat.push_back (-value);
            }
        }

        return s;
    }

    TestData::DataFileDescription seed (int variant)
    {
        namespace Z = TestData::ZoneOffset;
        TestData::DataFileDescription d;
        // The variant's bits select features: bit 0 compact zones, bit 1 masking, bit 2 a stereo
        // first sample, the shaper and damper mode 2, and bit 3 a 16-bit first sample.
        d.compactZones = (variant & 1) != 0;
        d.masked = (variant & 2) != 0;

        TestData::ZoneDescription zone;
        // variant % 6 cycles the filter type through 0 to 5 across the seeds.
        zone.setFloat (Z::AmpEnvR, 0.1f).setInt (Z::FilterType, variant % 6);

        // Strings and the shaper are set only on full zones; shaperOn is nonzero only when bit 2
        // is set.
        if (! d.compactZones)
            zone.setInt (Z::stringsOn, 1).setFloat (Z::string1Stiffness, 0.5f).setInt (Z::shaperOn, variant & 4);

        d.zones.push_back (zone);

        TestData::ZoneDescription oscillators;
        // A second zone with zoneKind 1 carries the oscillator waveforms, one of which cycles
        // through 0 to 4.
        oscillators.setInt (Z::zoneKind, 1).setInt (Z::osc1Waveform, variant % 5).setInt (Z::osc2Waveform, 2);
        d.zones.push_back (oscillators);

        d.header.setInt (TestData::HeaderOffset::voiceMode, variant % 4).setInt (TestData::HeaderOffset::resonanceMode, 2)
                .setInt (TestData::HeaderOffset::damperMode, (variant & 4) != 0 ? 2 : 0).setInt (TestData::HeaderOffset::modSources, 4)
                .setFloat (TestData::HeaderOffset::lfo1Rate, 5.0f).setFloat (TestData::HeaderOffset::lfo1Amount, 0.5f);

        // Trigger types 0 to 3 each get one sample, in mono and stereo, 16-bit and float.
        d.samples.push_back (sample (0, 200, (variant & 4) != 0, (variant & 8) != 0));
        d.samples.push_back (sample (1, 100, false, true));
        d.samples.push_back (sample (2, 50, false, false));
        d.samples.push_back (sample (3, 50, true, false));
        // The same sample goes in twice under group 1, so the group has two members.
        auto robin = sample (0, 80, false, false);
        robin.roundRobinGroup = 1;
        d.samples.push_back (robin);
        d.samples.push_back (robin);
        return d;
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }

    std::filesystem::create_directories (argv[1]);

    // Sixteen variants cover every combination of the four feature bits.
    for (int variant = 0; variant < 16; ++variant)
    {
        const auto path = std::string (argv[1]) + "/seed" + std::to_string (variant) + ".bin";
        const auto error = TestData::DataFileWriter::writeFile (path, seed (variant));

        if (! error.empty())
        {
            std::fprintf (stderr, "%s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }

    return 0;
}
