#include "WLF_Player.h"

#include <algorithm>
#include <cmath>
#include <thread>

// The hand-over of a new instrument's tables from the loader to the render. The loader builds them apart and
// never stops a render that has sound to play: the render takes them up at the start of its next call, fading
// the sounding voices out on the tables they started with, and the loader waits for no render to come.

namespace
{
    // A release curve that falls almost evenly (target ratio 0.2), whatever the zone's own: the exponential
    // curves drop steeply at first, which over a few milliseconds would itself be heard as a click.
    constexpr int32_t kEvenFallCurve = 1;

    bool isActive (const WLF_Voice& voice) noexcept { return voice.note >= 0; }
}

//==============================================================================
WLF_Player::InstrumentTables& WLF_Player::BeginTableChange()
{
    tablesPending.store (true, std::memory_order_seq_cst);

    const auto claim = [] (TableSlot& slot) -> InstrumentTables& {
        // What a free slot still holds (tables retired earlier) goes here, off the render thread.
        slot.tables = InstrumentTables();
        return slot.tables;
    };

    for (auto& slot : tableSlots)
    {
        int expected = slotFree;
        if (slot.state.compare_exchange_strong (expected, slotFilling, std::memory_order_acq_rel))
            return claim (slot);
    }

    // Tables handed over that no render has taken up yet are replaced by the newer ones.
    for (auto& slot : tableSlots)
    {
        int expected = slotHandedOver;
        if (slot.state.compare_exchange_strong (expected, slotFilling, std::memory_order_acq_rel))
            return claim (slot);
    }

    // Both slots hold tables that voices still fade out on (two changes within a few milliseconds of
    // rendering): those voices end now.
    holdRender();
    for (auto& voice : voices)
        if (voice->fadingOut && isActive (*voice))
            voice->EndVoice();
    releaseRetiredTables();
    releaseRender();

    tableSlots[0].state.store (slotFilling, std::memory_order_release);
    return claim (tableSlots[0]);
}

void WLF_Player::HandOverTables (InstrumentTables& tables)
{
    TableSlot* slot = nullptr;
    for (auto& candidate : tableSlots)
        if (&candidate.tables == &tables)
            slot = &candidate;

    if (slot == nullptr)
        return;

    // Room in PlayVoice's lists for the largest request this instrument can make, so no note allocates.
    tables.zoneList.reserve (std::max (initialZoneListSize, tables.zones.size() + 1));
    tables.sampleList.reserve (std::max (initialSampleListSize, tables.samples.size()));

    // Nothing sounding: the tables go in place now, so whoever loaded finds them there. The render is held off
    // only for that moment, and only when it had nothing to play the last time it looked.
    if (activeVoices.load (std::memory_order_relaxed) == 0)
    {
        holdRender();
        const bool silent = countActiveVoices() == 0;

        if (silent)
        {
            releaseRetiredTables();
            installTables (tables, false);
            slot->state.store (slotFree, std::memory_order_release);
        }

        releaseRender();

        if (silent)
        {
            // The replaced tables go now, on this thread.
            tables = InstrumentTables();
            return;
        }
    }

    slot->state.store (slotHandedOver, std::memory_order_seq_cst);
}

//==============================================================================
bool WLF_Player::hasTablesToTakeUp() const noexcept
{
    for (const auto& slot : tableSlots)
    {
        const int state = slot.state.load (std::memory_order_seq_cst);
        if (state == slotHandedOver || state == slotRetired)
            return true;
    }
    return false;
}

void WLF_Player::takeUpTables() noexcept
{
    for (auto& slot : tableSlots)
    {
        int expected = slotHandedOver;
        if (slot.state.load (std::memory_order_relaxed) == slotHandedOver
            && slot.state.compare_exchange_strong (expected, slotTakingUp, std::memory_order_acq_rel))
        {
            installTables (slot.tables, true);
            slot.state.store (slotRetired, std::memory_order_release);
        }
    }

    releaseRetiredTables();
}

void WLF_Player::releaseRetiredTables() noexcept
{
    bool anyRetired = false;
    for (const auto& slot : tableSlots)
        anyRetired = anyRetired || slot.state.load (std::memory_order_acquire) == slotRetired;

    if (! anyRetired)
        return;

    for (const auto& voice : voices)
        if (voice->fadingOut && isActive (*voice))
            return;

    // No voice reads the retired tables any more: forget the pointers into them before they may go.
    for (auto& voice : voices)
    {
        if (! voice->fadingOut)
            continue;

        voice->fadingOut = false;
        voice->zone = nullptr;
        voice->sample = nullptr;
        voice->loadedFrames = nullptr;
    }

    for (auto& slot : tableSlots)
    {
        int expected = slotRetired;
        slot.state.compare_exchange_strong (expected, slotFree, std::memory_order_acq_rel);
    }

    // A failed load kept the render going only for the voices that faded out.
    if (header == nullptr)
        ready.store (0, std::memory_order_seq_cst);
}

void WLF_Player::installTables (InstrumentTables& tables, bool fade) noexcept
{
    // The voices sounding now either fade out on the tables they started with, which the swap below keeps in
    // `tables`, or (with nothing sounding) let go of them; every other voice forgets its pointers.
    int fading = 0;

    for (auto& voice : voices)
    {
        if (fade && isActive (*voice))
        {
            FadeOutVoice (*voice);
            ++fading;
            continue;
        }

        if (isActive (*voice))
            voice->EndVoice();

        if (voice->fadingOut && fade)
            continue; // still fading from an earlier change, on the other slot's tables

        voice->fadingOut = false;
        voice->zone = nullptr;
        voice->sample = nullptr;
        voice->loadedFrames = nullptr;
        voice->triggerType = 0;
        voice->exclusiveGroup = 0;
    }

    // Keys, pedal and round robin start afresh with the new instrument.
    std::fill (std::begin (keyDown), std::end (keyDown), false);
    std::fill (std::begin (voiceOfKey), std::end (voiceOfKey), -1);
    std::fill (std::begin (roundRobinCounters), std::end (roundRobinCounters), -1);
    damperDown = false;
    damperTarget = false;
    harp->SetPedal (false);
    harp->Clear();
    monoNote = -1;
    glideRatio = 1.0f;

    // Swaps only: nothing is allocated or freed here, which may be the render thread.
    std::swap (headerBlock, tables.header);
    loadedHeader = headerBlock;
    zoneStorage.swap (tables.zones);
    loadedZones.swap (tables.loadedZones);
    sampleStorage.swap (tables.samples);
    instrument.swap (tables.instrument);
    dataFilePath.swap (tables.dataFilePath);
    zoneList.swap (tables.zoneList);
    sampleList.swap (tables.sampleList);

    const bool loaded = tables.ok;
    header = loaded ? &headerBlock : nullptr;
    zones = &zoneStorage;
    samples = &sampleStorage;

    resonanceAmount = 0.5f;
    harp->setResonanceLevel (0.5f);
    pedalNoiseLevel = 0.5f;
    pressureSmoothing = 0.5f;
    const float a = std::exp ((1.35f - 0.5f) * pressureCutoffScale);
    pressureSmoother[0] = a;
    pressureSmoother[1] = 1.0f - a;
    pressureSmoother[2] = a;

    if (loaded)
    {
        const WLF::HeaderStruct& h = headerBlock;
        lfo1.setWaveform (h.getInt (WLF::HeaderWord::lfo1Waveform));
        lfo2.setWaveform (h.getInt (WLF::HeaderWord::lfo2Waveform));
        harp->SetBodyDelay (h.getInt (WLF::HeaderWord::resonanceMode) == 2);
        harp->setResonanceLevel (h.getFloat (WLF::HeaderWord::resonanceLevel));

        const double glideSeconds = h.getFloat (WLF::HeaderWord::portamentoTime);
        glideCoefficient = glideSeconds > 0.0 ? static_cast<float> (std::exp (-portamentoLn / (glideSeconds * controlRate))) : 0.0f;
        bendUpRange = static_cast<float> (h.getInt (WLF::HeaderWord::bendUpRange)) / 12.0f;
        bendDownRange = static_cast<float> (h.getInt (WLF::HeaderWord::bendDownRange)) / 12.0f;
        instrumentLevelGain = std::pow (10.0f, h.getFloat (WLF::HeaderWord::levelDb) / 20.0f);
    }

    if (tables.finish)
        tables.finish (*this);

    // Changes asked for while the tables were on their way.
    tablesPending.store (false, std::memory_order_seq_cst);
    applyPendingNow();

    ready.store (loaded || fading > 0 ? 1 : 0, std::memory_order_seq_cst);
    activeVoices.store (fading, std::memory_order_relaxed);
}

void WLF_Player::FadeOutVoice (WLF_Voice& voice) noexcept
{
    auto& amp = voice.ampEnvelope;

    // A flat envelope holds its level whatever its state: it falls from there like any other.
    if (amp.curveType == CAHDSRenv::curveFlat)
        amp.output = 1.0f;

    amp.curveType = kEvenFallCurve;
    amp.release = modelChangeFadeSeconds;
    amp.CalcCoefficients();
    amp.Release();

    if (voice.filterEnvelope.curveType != CAHDSRenv::curveFlat)
    {
        voice.filterEnvelope.release = modelChangeFadeSeconds;
        voice.filterEnvelope.CalcCoefficients();
        voice.filterEnvelope.Release();
    }

    voice.pulse.Release();
    voice.fadingOut = true;
}

int WLF_Player::countActiveVoices() const noexcept
{
    int count = 0;
    for (const auto& voice : voices)
        count += isActive (*voice) ? 1 : 0;
    return count;
}

//==============================================================================
void WLF_Player::holdRender() noexcept
{
    renderHeldOff.store (true, std::memory_order_seq_cst);

    while (renderersInside.load (std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

void WLF_Player::releaseRender() noexcept
{
    renderHeldOff.store (false, std::memory_order_seq_cst);
}
