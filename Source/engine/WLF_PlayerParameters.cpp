/*
 * Applies user-parameter entries and named zone edits to the header and zones in use.
 * ApplyUserParameterNow reads one entry's curve flag, zone and target code from the header in use.
 * It scales the 0..1 control around the value kept in loadedHeader or loadedZones, then writes the
 * result into the header, the zones or the player fields derived from them: bend ranges, glide
 * coefficient, string resonance and pressure smoother. AlterZoneParameter writes a raw value into
 * one zone field found by its name, with no scaling.
 */
#include "WLF_Player.h"
#include "WLF_UserParameters.h"

#include <algorithm>
#include <cmath>

// User parameters and zone fields by name. Every result is computed from the value the data file gave, so
// repeated calls never accumulate.

namespace
{
    using WLF::FourCharCode;

    // One user-parameter entry: 40 bytes from header byte 536, i.e. ten words from word 134.
    constexpr int kFirstEntryWord = WLF::userParameterOffset / 4;
    // Stride between entries: entry 2 starts at word 134 + 2 * 10 = 154, so its curve flag, zone
    // and code sit in words 161, 162 and 163.
    constexpr int kEntryWords = WLF::userParameterBytes / 4;
    constexpr int kCurveFlagWord = 7;   // byte 31 is the top byte of the entry's word 7
    constexpr int kZoneWord = 8;
    constexpr int kCodeWord = 9;
    constexpr int kTwoSidedCurve = 1;


    // The scaling of a control value u (0..1) around the loaded value L of a target.
    float scaleControl (const WLF::UserParameterStruct& row, bool twoSided, float u, float loaded)
    {
        // One-sided curves ignore the loaded value. Two-sided curves join two parabolas at u =
        // 0.5: with lo 0, hi 10 and L 2, u = 0.25 gives 0.5, u = 0.5 gives 2, u = 0.75 gives 4 and
        // u = 1 gives 10.
        const double lo = row.min, hi = row.max, l = loaded, x = u;

        if (! twoSided)
            return static_cast<float> (lo + x * (hi - lo));

        if (x < 0.5)
            return static_cast<float> (lo + (l - lo) * 4.0 * x * x);

        return static_cast<float> (l + (hi - l) * 4.0 * (x - 0.5) * (x - 0.5));
    }

    // Whole-number results are truncated toward zero; values an int cannot hold are kept at its edge.
    int32_t truncateToInt (float value)
    {
        if (std::isnan (value))
            return 0;

        // 2147483520 is the largest float below 2^31, so the conversion after the clamp stays
        // within int32_t; 7.9 becomes 7 and -7.9 becomes -7.
        return static_cast<int32_t> (std::clamp (value, -2147483520.0f, 2147483520.0f));
    }

    // Links a user-parameter target code to the float member of a zone that it scales.
    struct ZoneTarget
    {
        uint32_t code;
        float WLF::KeyZoneStruct::* field;
    };

    // Only float members are listed here; the integer KeyTranspose target is handled separately,
    // before this table is searched.
    const ZoneTarget kZoneFloatTargets[] = {
        { FourCharCode ("uzct"), &WLF::KeyZoneStruct::CoarseTune },
        { FourCharCode ("uzpn"), &WLF::KeyZoneStruct::Pan },
        { FourCharCode ("uzaa"), &WLF::KeyZoneStruct::AmpEnvA },
        { FourCharCode ("uzar"), &WLF::KeyZoneStruct::AmpEnvR },
        { FourCharCode ("uzal"), &WLF::KeyZoneStruct::AmpLevel },
        { FourCharCode ("uzav"), &WLF::KeyZoneStruct::AmpVelocity },
        { FourCharCode ("uzfa"), &WLF::KeyZoneStruct::FiltEnvA },
        { FourCharCode ("uzfr"), &WLF::KeyZoneStruct::FiltEnvR },
        { FourCharCode ("uzfc"), &WLF::KeyZoneStruct::FiltCutoff },
        { FourCharCode ("uzfs"), &WLF::KeyZoneStruct::FiltReso },
        { FourCharCode ("uzfv"), &WLF::KeyZoneStruct::FiltVelocity },
        { FourCharCode ("uzkp"), &WLF::KeyZoneStruct::exciterToStrings },
        { FourCharCode ("uzwo"), &WLF::KeyZoneStruct::shaperOffset },
    };

    // Names are compared exactly and case-sensitively with AlterZoneParameter's name argument; the
    // integer list is searched before the float list.
    struct NamedFloatField
    {
        const char* name;
        float WLF::KeyZoneStruct::* field;
    };

    struct NamedIntField
    {
        const char* name;
        int32_t WLF::KeyZoneStruct::* field;
    };

    const NamedIntField kNamedIntFields[] = {
        { "Mute", &WLF::KeyZoneStruct::flags },
        { "KeyTranspose", &WLF::KeyZoneStruct::KeyTranspose },
        { "AmpEnvType", &WLF::KeyZoneStruct::AmpEnvType },
        { "FiltEnvType", &WLF::KeyZoneStruct::FiltEnvType },
        { "FilterType", &WLF::KeyZoneStruct::FilterType },
    };

    const NamedFloatField kNamedFloatFields[] = {
        { "CoarseTune", &WLF::KeyZoneStruct::CoarseTune },
        { "KeyTrack", &WLF::KeyZoneStruct::KeyTrack },
        { "Pan", &WLF::KeyZoneStruct::Pan },
        { "VelocityCurve", &WLF::KeyZoneStruct::VelocityCurve },
        { "AmpEnvA", &WLF::KeyZoneStruct::AmpEnvA },
        { "AmpEnvH", &WLF::KeyZoneStruct::AmpEnvH },
        { "AmpEnvD", &WLF::KeyZoneStruct::AmpEnvD },
        { "AmpEnvS", &WLF::KeyZoneStruct::AmpEnvS },
        { "AmpEnvR", &WLF::KeyZoneStruct::AmpEnvR },
        { "AmpLevel", &WLF::KeyZoneStruct::AmpLevel },
        { "AmpVelocity", &WLF::KeyZoneStruct::AmpVelocity },
        { "FiltEnvA", &WLF::KeyZoneStruct::FiltEnvA },
        { "FiltEnvH", &WLF::KeyZoneStruct::FiltEnvH },
        { "FiltEnvD", &WLF::KeyZoneStruct::FiltEnvD },
        { "FiltEnvS", &WLF::KeyZoneStruct::FiltEnvS },
        { "FiltEnvR", &WLF::KeyZoneStruct::FiltEnvR },
        { "PitchEnvAmt", &WLF::KeyZoneStruct::PitchEnvAmt },
        { "FiltCutoff", &WLF::KeyZoneStruct::FiltCutoff },
        { "FiltReso", &WLF::KeyZoneStruct::FiltReso },
        { "FiltEnvAmt", &WLF::KeyZoneStruct::FiltEnvAmt },
        { "FiltKeyScale", &WLF::KeyZoneStruct::FiltKeyScale },
        { "FiltVelocity", &WLF::KeyZoneStruct::FiltVelocity },
    };
}

void WLF_Player::ApplyUserParameterNow (int index, float u)
{
    // With no header there is no entry to read, so calls before the first load change nothing.
    if (header == nullptr || index < 0 || index >= WLF::userParameterCount)
        return;

    // The control is a 0..1 value; anything else would move targets outside the ranges the engine was
    // checked against when the file was loaded.
    u = std::isnan (u) ? 0.0f : std::clamp (u, 0.0f, 1.0f);

    const int entry = kFirstEntryWord + kEntryWords * index;
    // Only a top byte of exactly 1 selects the two-sided curve; any other value gives the linear
    // lo..hi mapping.
    const bool twoSided = ((static_cast<uint32_t> (header->getInt (entry + kCurveFlagWord)) >> 24) & 0xFF) == kTwoSidedCurve;
    // A zone index that is negative or past the zone count makes a zone target apply to every
    // zone.
    const int32_t zoneIndex = header->getInt (entry + kZoneWord);
    const auto code = static_cast<uint32_t> (header->getInt (entry + kCodeWord));

    // A code of 0 marks an unused entry.
    if (code == 0)
        return;

    const WLF::UserParameterStruct& row = WLF::FindUserParameter (code);

    // A row whose code is 0 is treated as no match, so an entry with an unknown code changes
    // nothing.
    if (row.code == 0)
        return;

    const auto scaled = [&] (float loaded) { return scaleControl (row, twoSided, u, loaded); };

    // Returns the value it stores so that the portamento case can derive the glide coefficient
    // from the same number.
    const auto setHeaderFloat = [&] (int word)
    {
        const float value = scaled (loadedHeader.getFloat (word));
        header->setFloat (word, value);
        return value;
    };

    switch (code)
    {
        case FourCharCode ("umwh"): setHeaderFloat (WLF::HeaderWord::modWheelScale); return;
        case FourCharCode ("uexp"): setHeaderFloat (WLF::HeaderWord::expressionScale); return;
        case FourCharCode ("uaft"): setHeaderFloat (WLF::HeaderWord::pressureScale); return;
        case FourCharCode ("ul1r"): setHeaderFloat (WLF::HeaderWord::lfo1Rate); return;
        case FourCharCode ("ul1a"): setHeaderFloat (WLF::HeaderWord::lfo1Amount); return;
        case FourCharCode ("ul2r"): setHeaderFloat (WLF::HeaderWord::lfo2Rate); return;
        case FourCharCode ("ul2a"): setHeaderFloat (WLF::HeaderWord::lfo2Amount); return;

        case FourCharCode ("upbu"):
        {
            // Bend ranges are whole semitones in the header but octaves in the player: a scaled
            // 7.9 stores 7 and sets bendUpRange to 7 / 12 ≈ 0.583.
            const int32_t semitones = truncateToInt (scaled (static_cast<float> (loadedHeader.getInt (WLF::HeaderWord::bendUpRange))));
            header->words[WLF::HeaderWord::bendUpRange] = semitones;
            bendUpRange = static_cast<float> (semitones) / 12.0f;
            return;
        }

        case FourCharCode ("upbd"):
        {
            const int32_t semitones = truncateToInt (scaled (static_cast<float> (loadedHeader.getInt (WLF::HeaderWord::bendDownRange))));
            header->words[WLF::HeaderWord::bendDownRange] = semitones;
            bendDownRange = static_cast<float> (semitones) / 12.0f;
            return;
        }

        case FourCharCode ("upor"):
        {
            const float seconds = setHeaderFloat (WLF::HeaderWord::portamentoTime);
            // The ratio falls by a factor of 100 over seconds * controlRate ticks: 0.1 s at 500
            // ticks per second is 50 ticks, giving exp(-4.605 / 50) ≈ 0.912 per tick. Times of
            // zero or less store 0.
            glideCoefficient = seconds > 0.0f ? static_cast<float> (std::exp (-portamentoLn / (static_cast<double> (seconds) * controlRate)))
                                              : 0.0f;
            return;
        }

        case FourCharCode ("upsr"):
            // Resonance and pedal noise take the raw control value, not a value scaled by the
            // entry's row.
            resonanceAmount = u;
            harp->resonanceGain = u * CPianoHarp::resonanceGainPerUnit;
            return;

        case FourCharCode ("updn"):
            pedalNoiseLevel = u;
            return;

        case FourCharCode ("ucps"):
        {
            pressureSmoothing = u;
            // The same a fills both outer slots of the smoother, and 1 - a fills the middle one.
            // Because a is recomputed from u each time, repeated calls with one value give the
            // same coefficients.
            const float a = std::exp ((1.35f - u) * pressureCutoffScale);
            pressureSmoother[0] = a;
            pressureSmoother[1] = 1.0f - a;
            pressureSmoother[2] = a;
            return;
        }

        default:
            break;
    }

    // Zone targets: the named zone, or every zone when the entry names none that exists.
    if (zones == nullptr || zones->empty())
        return;

    // The smaller of the two sizes is used so that each zone written also has a loaded counterpart
    // to scale from.
    const int zoneCount = static_cast<int> (std::min (zones->size(), loadedZones.size()));
    const bool single = zoneIndex >= 0 && zoneIndex < zoneCount;
    const int first = single ? zoneIndex : 0;
    const int end = single ? zoneIndex + 1 : zoneCount;

    if (code == FourCharCode ("uzkt"))
    {
        // KeyTranspose is an integer field, so the scaled value is truncated toward zero.
        for (int k = first; k < end; ++k)
            (*zones)[static_cast<size_t> (k)].KeyTranspose
                = truncateToInt (scaled (static_cast<float> (loadedZones[static_cast<size_t> (k)].KeyTranspose)));
        return;
    }

    // A code that matches no header case, no player case and no zone target falls through this
    // loop and changes nothing.
    for (const auto& target : kZoneFloatTargets)
    {
        if (target.code != code)
            continue;

        for (int k = first; k < end; ++k)
            (*zones)[static_cast<size_t> (k)].*target.field = scaled (loadedZones[static_cast<size_t> (k)].*target.field);

        return;
    }
}

void WLF_Player::AlterZoneParameter (int zone, const std::string& name, double value)
{
    // An empty zone list or an out-of-range zone index makes the call a no-op.
    if (zones == nullptr || zone < 0 || zone >= static_cast<int> (zones->size()))
        return;

    auto& target = (*zones)[static_cast<size_t> (zone)];

    for (const auto& field : kNamedIntFields)
    {
        if (name == field.name)
        {
            // NaN gives 0, and fractions are truncated. A double holds both clamp bounds exactly,
            // so the conversion stays within int32_t.
            target.*field.field = std::isnan (value) ? 0 : static_cast<int32_t> (std::clamp (value, -2147483648.0, 2147483647.0));
            return;
        }
    }

    for (const auto& field : kNamedFloatFields)
    {
        if (name == field.name)
        {
            // Float fields take the value as given, with no clamping or scaling, rounded to the
            // nearest float.
            target.*field.field = static_cast<float> (value);
            return;
        }
    }
}
