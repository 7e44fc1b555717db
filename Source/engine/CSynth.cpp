#include "CSynth.h"

#include "WLF_DataKeys.h"

#include <cmath>

namespace
{
    constexpr float kInitialHighPassHz = 100.0f;
    constexpr float kBodyFilterMinHz = 20.0f;
    constexpr float kBodyFilterSpanHz = 480.0f;
    constexpr float kBodyLevelOffset = 0.5f;
    constexpr float kPi = 3.14159265358979f;

    struct EngineParameterStruct
    {
        const char* id;
        int entry;
        float scale;
        float offset;
    };

    // Each engine parameter drives one user-parameter entry over part of its range.
    constexpr EngineParameterStruct kEngineParameters[] = {
        { "sld_AttackLevel",   0, 0.8f, 0.1f },
        { "sld_AttackPitch",   1, 0.5f, 0.25f },
        { "sld_AttackFilter",  2, 0.9f, 0.1f },
        { "sld_ReleaseLevel",  3, 0.8f, 0.1f },
        { "sld_ReleasePitch",  4, 0.5f, 0.25f },
        { "sld_PedalLevel",    5, 0.9f, 0.1f },
        { "sld_BodyOffset",    6, 0.1f, 0.45f },
    };
}

namespace
{
    // Made before any render, so the render thread never builds it.
    const std::string kKeyTrackField = "KeyTrack";
}

const std::array<const char*, 7> CSynth::engineParameterIds = {
    "sld_AttackLevel", "sld_AttackPitch", "sld_AttackFilter", "sld_ReleaseLevel",
    "sld_ReleasePitch", "sld_PedalLevel", "sld_BodyOffset"
};

CSynth::CSynth (float rate, int32_t instrumentId)
    : player (std::make_unique<WLF_Player> (rate, instrumentId)),
      bodyLevel (1.0f, rate),
      outputHighPass (std::make_unique<OnePoleHighPass> (rate, kInitialHighPassHz)),
      sampleRate (rate),
      highPassCoefficient (OnePoleHighPass::CoefficientFor (kInitialHighPassHz, rate))
{
}

bool CSynth::MapEngineParameter (const std::string& id, float value, int& entry, float& control) noexcept
{
    for (const auto& parameter : kEngineParameters)
    {
        if (id == parameter.id)
        {
            entry = parameter.entry;
            control = parameter.scale * value + parameter.offset;
            return true;
        }
    }

    return false;
}

void CSynth::SetParameter (const std::string& id, float value)
{
    if (id == "sld_BodyLevel")
    {
        bodyLevel = kBodyLevelOffset + value;
        return;
    }

    if (id == "sld_BodyFilter")
    {
        const float corner = kBodyFilterSpanHz * value * value + kBodyFilterMinHz;
        highPassCoefficient.store (2.0f * std::sin (kPi * corner / sampleRate), std::memory_order_relaxed);
        return;
    }

    int entry = 0;
    float control = 0.0f;

    // The user-parameter request itself is handed to the render thread when one may be running; the
    // player drops it there when no samples are loaded, and the next load applies the current value.
    if (MapEngineParameter (id, value, entry, control))
        player->RequestEngineParameter (entry, control);
}

float CSynth::ProcessOutputHighPass (float mono) noexcept
{
    outputHighPass->coefficient = highPassCoefficient.load (std::memory_order_relaxed);
    return outputHighPass->Process (mono);
}

WLF_LoadResult CSynth::LoadInstrument (const std::string& path, const ParameterValueFunction& currentValue, int modelTag)
{
    if (player->isRenderingOnThisThread())
        return { false, "a data file cannot be loaded on the thread that renders it" };

    std::lock_guard<std::mutex> lock (loadMutex);

    loading.store (true, std::memory_order_release);

    // The engine parameters' values are read here, off the render thread: the new tables may be put in place by
    // the render. A change made from now on waits for the new tables and follows these values there.
    player->HoldUserParameterChanges();

    struct EngineControl
    {
        int entry = -1;
        float control = 0.0f;
    };
    std::array<EngineControl, engineParameterIds.size()> controls {};

    if (currentValue)
        for (size_t i = 0; i < engineParameterIds.size(); ++i)
            MapEngineParameter (engineParameterIds[i], currentValue (engineParameterIds[i]), controls[i].entry, controls[i].control);

    auto result = WLF_InstrumentLoader::Load (*player, path, [this, controls, modelTag] (WLF_Player& p)
    {
        modelInPlace.store (p.header != nullptr ? modelTag : -1, std::memory_order_release);

        if (! p.stereoSamples().empty())
            for (const auto& c : controls)
                if (c.entry >= 0)
                    p.ApplyUserParameterNow (c.entry, c.control);

        for (int zone = 0; zone < stretchedZoneCount; ++zone)
            p.AlterZoneParameter (zone, kKeyTrackField, stretchedKeyTrack);
    });

    loading.store (false, std::memory_order_release);
    return result;
}
