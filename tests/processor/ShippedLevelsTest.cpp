// What a player hears of the levels we ship, played through the processor with the generated piano models, the
// embedded cabinets and the factory bank: how wide each model's touch is, how much a cabinet changes the level,
// how close the factory programs sit to one another, and that the loudest playing never clips.

#include "LevelRig.h"
#include "instruments/PianoModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#ifdef CORVALA_DATA_DIR

namespace
{
const char* const modelNames[] = { "Mellow", "Bright", "Dark" };
const char* const cabinetNames[] = { "Suitcase", "Twin", "Stack", "Silver", "Bass" };

/** The velocities a player's touch is judged by: 1 to 121 in steps of 8, and the hardest. */
std::vector<int> velocitySteps()
{
    std::vector<int> steps;
    for (int v = 1; v < 127; v += 8)
        steps.push_back (v);
    steps.push_back (127);
    return steps;
}

class ShippedLevels : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { rig = new Levels::LevelRig (CORVALA_DATA_DIR); }
    static void TearDownTestSuite() { delete rig; rig = nullptr; }

    static double referenceLoudness()
    {
        return Levels::measure (rig->play (Levels::referencePassage(), Levels::referenceSeconds)).integrated;
    }

    static Levels::LevelRig* rig;
};

Levels::LevelRig* ShippedLevels::rig = nullptr;

class ModelTouch : public ShippedLevels, public ::testing::WithParamInterface<int>
{
};

//==============================================================================
// With the default (linear) velocity curve, every key region of every model spans at least 30 dB from the
// softest touch to the hardest, measured over a note's first second, and rises without a jump of more than
// 3 dB between velocities 8 apart.
TEST_P (ModelTouch, VelocitySpansThirtyDecibelsInEveryRegionWithoutJumps)
{
    rig->setDefaults();
    rig->dryEffects();
    ASSERT_TRUE (rig->selectModel (GetParam())) << rig->loadError();

    const auto velocities = velocitySteps();

    for (int low = PianoModel::lowestKey; low <= PianoModel::highestKey; low += PianoModel::keysPerRegion)
    {
        const int key = std::min (PianoModel::highestKey, low + PianoModel::keysPerRegion / 2);
        std::vector<double> level;
        std::ostringstream table;
        table << std::fixed << std::setprecision (1) << "key " << key << ":";

        for (size_t i = 0; i < velocities.size(); ++i)
        {
            // What is left of a note rings at the same pitch as the next one of its region, so it would add to
            // or take from it by its phase: each note dies away to 45 dB below its own level (the next one is
            // louder still). The next region's pitch differs, so its softest note only needs quiet.
            level.push_back (Levels::rmsDb (rig->note (key, velocities[i], 1.0), 0.0, 1.0));
            const bool last = i + 1 == velocities.size();
            rig->settle (last ? Levels::LevelRig::defaultQuiet : (float) std::pow (10.0, (level.back() - 45.0) / 20.0));
            table << " " << velocities[i] << ":" << level.back();
        }

        SCOPED_TRACE (table.str());
        EXPECT_GE (level.back() - level.front(), 30.0);

        for (size_t i = 1; i < level.size(); ++i)
        {
            // At the curve's flat foot two soft touches differ by a tenth of a dB or so, and the strike's noise
            // may tip them either way; nowhere does a harder touch sound clearly softer.
            EXPECT_GT (level[i], level[i - 1] - 0.5) << "velocity " << velocities[i];
            EXPECT_LE (level[i] - level[i - 1], 3.0) << "velocity " << velocities[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Models, ModelTouch, ::testing::Values (0, 1, 2),
                          [] (const auto& model) { return std::string (modelNames[model.param]); });

//==============================================================================
// Switching the amplifier on at drive 0 changes the reference passage's loudness by at most 2 LU with every
// cabinet, while each cabinet still colours the tone.
TEST_F (ShippedLevels, EachCabinetKeepsTheLoudnessWithinTwoLuAndChangesTheTone)
{
    rig->setDefaults();
    ASSERT_TRUE (rig->selectModel (0)) << rig->loadError();
    const auto dry = rig->play (Levels::referencePassage(), Levels::referenceSeconds);
    const double dryLoudness = Levels::measure (dry).integrated;

    for (int type = 1; type <= 5; ++type)
    {
        SCOPED_TRACE (cabinetNames[type - 1]);
        rig->setParameter ("cmb_AmpType", static_cast<float> (type));
        rig->setParameter ("sld_AmpDrive", 0.0f);
        ASSERT_TRUE (rig->selectModel (0));

        const auto wet = rig->play (Levels::referencePassage(), Levels::referenceSeconds);
        EXPECT_NEAR (Levels::measure (wet).integrated, dryLoudness, 2.0);

        // The tone changes: what is left after removing the best-matching share of the dry signal is large.
        double dot = 0.0, dryPower = 0.0, wetPower = 0.0;
        for (int i = 0; i < wet.getNumSamples(); ++i)
        {
            dot += (double) dry.getSample (0, i) * wet.getSample (0, i);
            dryPower += (double) dry.getSample (0, i) * dry.getSample (0, i);
            wetPower += (double) wet.getSample (0, i) * wet.getSample (0, i);
        }
        const double residual = wetPower - dot * dot / dryPower;
        EXPECT_GT (residual, 0.1 * wetPower);
    }
}

//==============================================================================
// Stepping through the factory programs keeps the loudness within 3 LU of the bank's median, and no program's
// densest playing reaches 0 dBFS true peak.
TEST_F (ShippedLevels, FactoryProgramsSitWithinThreeLuOfTheMedianAndNeverClip)
{
    const int programs = rig->processor->getNumPrograms();
    ASSERT_GT (programs, 1);

    std::vector<double> loudness;
    for (int i = 0; i < programs; ++i)
    {
        ASSERT_TRUE (rig->recallProgram (i)) << "program " << i << ": " << rig->loadError();
        loudness.push_back (referenceLoudness());

        // The densest, hardest playing of the demo, with the limiter as the program sets it.
        EXPECT_LT (Levels::measure (rig->play (Levels::densePassage(), Levels::denseSeconds)).truePeak, 0.0)
            << rig->processor->getProgramName (i);
    }

    auto sorted = loudness;
    std::sort (sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 == 1 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);

    for (int i = 0; i < programs; ++i)
        EXPECT_NEAR (loudness[(size_t) i], median, 3.0) << rig->processor->getProgramName (i);
}
} // namespace

#endif
