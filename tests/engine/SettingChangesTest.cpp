// A setting changed while sound passes (a program change, a host's automation) must not step the output: each
// setting of the effect units and the body level that would step it glides to its new value, or its unit
// crossfades or fades around the change. What must hold for each, at two rates: the change steps the output no
// more than the unit's own sound at either setting does; once the glide is over the unit computes exactly what
// the new setting computes; silence stays silent; the output stays finite.

#include "CPingPongDelay.h"
#include "CSynth.h"
#include "CZanSimpleChorus.h"
#include "FX_Reverb.h"
#include "MonoSemiParametricEQ.h"
#include "SoftLimiter.h"
#include "TremoloUnit.h"
#include "WLF_DataKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    /** One unit with one of its settings: how to set it, run a frame through the unit, and ask whether the
        values in use are at last those set. */
    struct Rig
    {
        std::function<void (float setting)> set;
        std::function<void (float& left, float& right)> process;
        std::function<bool()> atRest;
    };

    struct SettingCase
    {
        std::string name;
        float from;
        float to;
        std::function<Rig (float sampleRate)> make;
        bool onlyScalesTheOutput; // the unit's state does not depend on the setting: a twin set from the start
                                  // must match the changed unit bit for bit once the glide is over
    };

    /** The signal's low partial peaks here (0.6 s and a little), so a gain that jumped would step it hard. */
    constexpr double kChangeSeconds = 66.25 / 110.0;

    /** A tremolo rate whose sweep is near its deepest at that moment: 1.45 cycles in. */
    constexpr float kTremoloHz = (float) (1.45 / kChangeSeconds);

    template <typename Unit>
    Rig rigOf (std::shared_ptr<Unit> unit, std::function<void (Unit&, float)> set,
               std::function<void (Unit&, float&, float&)> process, std::function<bool (Unit&)> atRest)
    {
        return { [unit, set] (float v) { set (*unit, v); },
                 [unit, process] (float& l, float& r) { process (*unit, l, r); },
                 [unit, atRest] { return atRest (*unit); } };
    }

    std::vector<SettingCase> settingCases()
    {
        std::vector<SettingCase> cases;

        const auto equaliser = [] (float sr, std::function<void (MonoSemiParametricEQ&, float)> set)
        {
            auto eq = std::make_shared<MonoSemiParametricEQ> (sr);
            eq->midBand.gain = EqBand::gainForSetting (1.0f); // a mid band that is heard when it moves
            return rigOf<MonoSemiParametricEQ> (eq, set,
                [] (MonoSemiParametricEQ& u, float& l, float& r) { l = r = u.Process (l); },
                [] (MonoSemiParametricEQ& u)
                {
                    for (auto* band : { &u.lowBand, &u.midBand, &u.highBand })
                        if (band->gain.current() != band->gain.get() || band->coefficient.current() != band->coefficient.get())
                            return false;
                    return true;
                });
        };
        cases.push_back ({ "EqBass", 0.5f, 1.0f, [equaliser] (float sr)
        { return equaliser (sr, [] (MonoSemiParametricEQ& u, float v) { u.lowBand.gain = EqBand::gainForSetting (v); }); }, true });
        cases.push_back ({ "EqMid", 0.9f, 0.1f, [equaliser] (float sr)
        { return equaliser (sr, [] (MonoSemiParametricEQ& u, float v) { u.midBand.gain = EqBand::gainForSetting (v); }); }, true });
        cases.push_back ({ "EqTreble", 0.0f, 1.0f, [equaliser] (float sr)
        { return equaliser (sr, [] (MonoSemiParametricEQ& u, float v) { u.highBand.gain = EqBand::gainForSetting (v); }); }, true });
        cases.push_back ({ "EqMidFrequency", 0.6f, 1.0f, [equaliser] (float sr)
        { return equaliser (sr, [] (MonoSemiParametricEQ& u, float v) { u.SetMidFrequency (400.0f + 7600.0f * v * v * v); }); }, false });

        cases.push_back ({ "Limiter", 0.0f, 1.0f, [] (float sr)
        {
            return rigOf<SoftLimiter> (std::make_shared<SoftLimiter> (sr),
                [] (SoftLimiter& u, float v) { u.SetLimit (v); },
                [] (SoftLimiter& u, float& l, float& r) { l = r = u.Process (l); },
                [] (SoftLimiter& u) { return u.inputGain.current() == u.inputGain.get() && u.threshold.current() == u.threshold.get(); });
        }, false });

        cases.push_back ({ "ChorusDepth", 0.2f, 1.0f, [] (float sr)
        {
            return rigOf<CZanSimpleChorus> (std::make_shared<CZanSimpleChorus> (sr),
                [] (CZanSimpleChorus& u, float v) { u.depth = v; },
                [] (CZanSimpleChorus& u, float& l, float& r) { u.Process (l, r); },
                [] (CZanSimpleChorus& u) { return u.depth.current() == u.depth.get(); });
        }, true });

        // A chorus coming in reads what was just played, not what it held when it last sounded.
        cases.push_back ({ "ChorusComingIn", 0.0f, 0.6f, [] (float sr)
        {
            // It last sounded on a steady 0.9, and has stood at depth 0 since.
            auto chorus = std::make_shared<CZanSimpleChorus> (sr);
            for (int i = 0; i < 4000; ++i)
            {
                if (i == 2000)
                    chorus->depth = 0.0f;
                float l = 0.9f, r = 0.9f;
                chorus->Process (l, r);
            }
            return rigOf<CZanSimpleChorus> (chorus,
                [] (CZanSimpleChorus& u, float v) { u.depth = v; },
                [] (CZanSimpleChorus& u, float& l, float& r) { u.Process (l, r); },
                [] (CZanSimpleChorus& u) { return u.depth.current() == u.depth.get(); });
        }, false });

        for (int type : { 0, 1 })
            cases.push_back ({ type == 0 ? "TremoloDepth" : "AutoPanDepth", 0.1f, 0.9f, [type] (float sr)
            {
                auto tremolo = std::make_shared<TremoloUnit> (sr);
                tremolo->SetType (type);
                tremolo->SetRate (std::sqrt ((kTremoloHz - 0.01f) / 19.99f));
                return rigOf<TremoloUnit> (tremolo,
                    [] (TremoloUnit& u, float v) { u.depth = v; },
                    [] (TremoloUnit& u, float& l, float& r) { u.Process (l, r); },
                    [] (TremoloUnit& u) { return u.depth.current() == u.depth.get(); });
            }, true });

        const auto delay = [] (float sr, std::function<void (CPingPongDelay&, float)> set)
        {
            auto unit = std::make_shared<CPingPongDelay> (sr);
            unit->level = 1.0f;
            unit->time = 0.3f;
            unit->spread = 0.7f;
            unit->feedback = 0.5f;
            return rigOf<CPingPongDelay> (unit, set,
                [] (CPingPongDelay& u, float& l, float& r) { u.Process (l, r); l = u.leftOut; r = u.rightOut; },
                [] (CPingPongDelay& u) { return ! u.isCrossfading() && u.timeInUse() == u.time && u.spreadInUse() == u.spread; });
        };
        cases.push_back ({ "DelayTime", 0.3f, 0.05f, [delay] (float sr)
        { return delay (sr, [] (CPingPongDelay& u, float v) { u.time = v; }); }, false });
        cases.push_back ({ "DelaySpread", 0.7f, 1.0f, [delay] (float sr)
        { return delay (sr, [] (CPingPongDelay& u, float v) { u.spread = v; }); }, false });

        const auto reverb = [] (float sr, std::function<void (FX_Reverb&, float)> set, float damping = 0.5f)
        {
            auto unit = std::make_shared<FX_Reverb> (sr);
            unit->level = 1.0f;
            unit->decay = 0.8f;
            unit->SetDamp (damping);
            return rigOf<FX_Reverb> (unit, set,
                [] (FX_Reverb& u, float& l, float& r) { u.Process (l, r, 0.0f, 0.0f, 0.0f); },
                [] (FX_Reverb& u)
                {
                    for (auto* glide : { &u.level, &u.decay, &u.dampA, &u.dampB, &u.dampInputA, &u.dampInputB })
                        if (glide->current() != glide->get())
                            return false;
                    return u.sizeFadeGain() == 1.0f;
                });
        };
        cases.push_back ({ "ReverbLevel", 0.3f, 0.8f, [reverb] (float sr)
        { return reverb (sr, [] (FX_Reverb& u, float v) { u.level = v * v; }); }, true });
        cases.push_back ({ "ReverbDecay", 0.0f, 1.0f, [reverb] (float sr)
        { return reverb (sr, [] (FX_Reverb& u, float v) { u.decay = 0.85f * v; }, 0.0f); }, false });
        cases.push_back ({ "ReverbDamping", 0.99f, 0.5f, [reverb] (float sr)
        { return reverb (sr, [] (FX_Reverb& u, float v) { u.SetDamp (v); }); }, false });
        cases.push_back ({ "ReverbSize", 0.5f, 1.0f, [reverb] (float sr)
        { return reverb (sr, [] (FX_Reverb& u, float v) { u.MakeRevBuffers (v + 0.5f); }); }, false });

        cases.push_back ({ "BodyLevel", 0.0f, 1.0f, [] (float sr)
        {
            return rigOf<CSynth> (std::make_shared<CSynth> (sr, WLF::DataKeys::instrumentId),
                [] (CSynth& u, float v) { u.SetParameter ("sld_BodyLevel", v); },
                [] (CSynth& u, float& l, float& r) { l = r = u.bodyLevel.next() * l; },
                [] (CSynth& u) { return u.bodyLevel.current() == u.bodyLevel.get(); });
        }, true });

        return cases;
    }

    /** A loud pair of partials, a little apart in the two channels: steady, so its own steps are known. */
    void signalAt (int frame, float sampleRate, float& left, float& right)
    {
        const double t = frame / (double) sampleRate;
        const double twoPi = 6.283185307179586;
        left = (float) (0.45 * std::sin (twoPi * 110.0 * t) + 0.25 * std::sin (twoPi * 1234.0 * t));
        right = (float) (0.45 * std::sin (twoPi * 110.0 * t + 0.3) + 0.25 * std::sin (twoPi * 1234.0 * t + 1.1));
    }

    /** The output of a fresh rig at `from`, its setting changed to `to` at frame `changeAt` (never, for -1). */
    std::vector<float> render (const SettingCase& c, float sampleRate, int frames, int changeAt, bool silent = false)
    {
        auto rig = c.make (sampleRate);
        rig.set (changeAt == 0 ? c.to : c.from);
        std::vector<float> out;
        out.reserve ((size_t) frames * 2);
        for (int i = 0; i < frames; ++i)
        {
            if (i == changeAt)
                rig.set (c.to);
            float l = 0.0f, r = 0.0f;
            if (! silent)
                signalAt (i, sampleRate, l, r);
            rig.process (l, r);
            out.push_back (l);
            out.push_back (r);
        }
        return out;
    }

    float largestStep (const std::vector<float>& out, int from, int to)
    {
        float largest = 0.0f;
        for (int i = std::max (1, from); i < to; ++i)
            for (int channel = 0; channel < 2; ++channel)
                largest = std::max (largest, std::abs (out[(size_t) (2 * i + channel)] - out[(size_t) (2 * i - 2 + channel)]));
        return largest;
    }

    struct Param
    {
        SettingCase setting;
        float sampleRate;
    };

    void PrintTo (const Param& p, std::ostream* os)
    {
        *os << p.setting.name << " from " << p.setting.from << " to " << p.setting.to << " at " << p.sampleRate << " Hz";
    }

    std::vector<Param> params()
    {
        std::vector<Param> all;
        for (const auto& c : settingCases())
            for (float sampleRate : { 44100.0f, 96000.0f })
                all.push_back ({ c, sampleRate });
        return all;
    }

    std::string paramName (const ::testing::TestParamInfo<Param>& info)
    {
        return info.param.setting.name + "Rate" + std::to_string ((int) info.param.sampleRate);
    }
}

class SettingChanges : public ::testing::TestWithParam<Param>
{
};

TEST_P (SettingChanges, StepTheOutputNoMoreThanEitherSettingsOwnSound)
{
    const auto& c = GetParam().setting;
    const float sampleRate = GetParam().sampleRate;
    // Over the glide and the fades that follow a change, with room: what the units do later on their own (a
    // reverb tank that was held still by full damping ringing out) is their sound, not a step.
    const int changeAt = (int) std::lround (kChangeSeconds * sampleRate), frames = changeAt + (int) (0.03f * sampleRate);

    const auto before = render (c, sampleRate, frames, -1);
    const auto after = render (c, sampleRate, frames, 0);
    const auto changed = render (c, sampleRate, frames, changeAt);

    // The units' own sound at each setting about the same frames: the signal, its echoes and its tail.
    const int from = changeAt - (int) (0.05f * sampleRate);
    const float own = std::max (largestStep (before, from, frames), largestStep (after, from, frames));
    const float step = largestStep (changed, changeAt, frames);
    for (float v : changed)
        ASSERT_TRUE (std::isfinite (v));
    ASSERT_GT (own, 0.001f) << "the unit must be heard for the comparison to mean anything";
    EXPECT_LE (step, 1.5f * own) << "a step of " << step << " after the change, against " << own << " of its own";
}

TEST_P (SettingChanges, EndOnExactlyWhatTheNewSettingComputes)
{
    const auto& c = GetParam().setting;
    const float sampleRate = GetParam().sampleRate;
    const int changeAt = (int) (0.3f * sampleRate), settled = changeAt + (int) (0.05f * sampleRate);

    auto rig = c.make (sampleRate);
    auto twin = c.make (sampleRate);
    rig.set (c.from);
    twin.set (c.to);
    bool restedAfterTheChange = false;
    for (int i = 0; i < settled + 2000; ++i)
    {
        if (i == changeAt)
            rig.set (c.to);
        float l = 0.0f, r = 0.0f;
        signalAt (i, sampleRate, l, r);
        float twinLeft = l, twinRight = r;
        rig.process (l, r);
        twin.process (twinLeft, twinRight);

        if (i == changeAt)
        {
            EXPECT_FALSE (rig.atRest()) << "a glide, crossfade or fade follows the change";
        }
        if (i >= settled)
        {
            ASSERT_TRUE (rig.atRest()) << "frame " << i;
            restedAfterTheChange = true;
            if (c.onlyScalesTheOutput)
            {
                ASSERT_EQ (l, twinLeft) << "frame " << i;
                ASSERT_EQ (r, twinRight) << "frame " << i;
            }
        }
    }
    EXPECT_TRUE (restedAfterTheChange);
}

TEST_P (SettingChanges, KeepSilenceSilent)
{
    const auto& c = GetParam().setting;
    const float sampleRate = GetParam().sampleRate;
    const auto out = render (c, sampleRate, (int) (0.2f * sampleRate), (int) (0.1f * sampleRate), true);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << "frame " << i / 2;
}

INSTANTIATE_TEST_SUITE_P (Settings, SettingChanges, ::testing::ValuesIn (params()), paramName);
