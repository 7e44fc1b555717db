// corvala-loudness: prints the integrated loudness of each piano model, cabinet and factory program on the
// reference passage, and the true peak of each program on the demo's densest bars.
//
//   corvala-loudness DATA_FOLDER    (the build's data folder, holding ZanCorvalaDataFiles2025)

#include "LevelRig.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace
{
const char* const modelNames[] = { "mellow", "bright", "dark" };
const char* const cabinetNames[] = { "Suitcase", "Twin", "Stack", "Silver", "Bass" };

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

double referenceLoudness (Levels::LevelRig& rig)
{
    return Levels::measure (rig.play (Levels::referencePassage(), Levels::referenceSeconds)).integrated;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2 || ! std::filesystem::is_directory (std::filesystem::path (argv[1]) / "ZanCorvalaDataFiles2025"))
    {
        std::fprintf (stderr, "usage: corvala-loudness DATA_FOLDER   (a folder holding ZanCorvalaDataFiles2025)\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    Levels::LevelRig rig (argv[1]);

    std::printf ("reference passage, %.1f s at %.0f Hz; integrated loudness in LUFS, differences in LU\n\n",
                 Levels::referenceSeconds, Levels::rate);

    // The models with every other parameter at its default (amplifier off).
    std::printf ("%-10s %9s\n", "model", "loudness");
    double mellowDry = 0.0;
    for (int type = 0; type < 3; ++type)
    {
        rig.setDefaults();
        if (! rig.selectModel (type))
        {
            std::fprintf (stderr, "model %d did not load: %s\n", type, rig.loadError().toRawUTF8());
            return 1;
        }

        const double loudness = referenceLoudness (rig);
        if (type == 0)
            mellowDry = loudness;
        std::printf ("%-10s %9.1f\n", modelNames[type], loudness);
    }

    // Each cabinet at drive 0 against the amplifier off, mellow model, other parameters at their defaults.
    std::printf ("\n%-10s %9s %8s\n", "cabinet", "loudness", "change");
    rig.setDefaults();
    rig.selectModel (0);
    for (int type = 1; type <= 5; ++type)
    {
        rig.setParameter ("cmb_AmpType", static_cast<float> (type));
        rig.setParameter ("sld_AmpDrive", 0.0f);
        rig.selectModel (0);
        const double loudness = referenceLoudness (rig);
        std::printf ("%-10s %9.1f %+8.1f\n", cabinetNames[type - 1], loudness, loudness - mellowDry);
    }

    // The factory programs as recalled, and their true peak on the demo's densest bars.
    const int programs = rig.processor->getNumPrograms();
    std::vector<double> loudness;
    std::vector<double> truePeak;
    std::vector<juce::String> names;
    for (int i = 0; i < programs; ++i)
    {
        if (! rig.recallProgram (i))
        {
            std::fprintf (stderr, "program %d did not load: %s\n", i, rig.loadError().toRawUTF8());
            return 1;
        }

        names.push_back (rig.processor->getProgramName (i));
        loudness.push_back (referenceLoudness (rig));
        truePeak.push_back (Levels::measure (rig.play (Levels::densePassage(), Levels::denseSeconds)).truePeak);
    }

    const double middle = median (loudness);
    std::printf ("\n%-16s %9s %12s %16s\n", "program", "loudness", "from median", "true peak dBTP");
    for (size_t i = 0; i < loudness.size(); ++i)
        std::printf ("%-16s %9.1f %+12.1f %16.1f\n", names[i].toRawUTF8(), loudness[i], loudness[i] - middle, truePeak[i]);
    std::printf ("%-16s %9.1f\n", "median", middle);

    return 0;
}
