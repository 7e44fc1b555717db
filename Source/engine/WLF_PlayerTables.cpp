#include "WLF_Player.h"

#include <algorithm>
#include <cmath>
#include <thread>

// The hand-over of a new instrument's tables from the loader to the render. The loader builds them apart and
// never stops a render that has sound to play: the render takes them up at the start of its next call, fading
// the sounding voices out on the tables they started with, and the loader waits for no render to come.
//
// However fast changes come, the last one made is the one that plays: only one set of tables ever waits to be
// taken up, and a newer set replaces it. Every take-up keeps the tables it replaced for as long as voices fade
// out on them, one generation each, so no voice ever ends without its fade.

namespace
{
    // A release curve that falls almost evenly (target ratio 0.2), whatever the zone's own: the exponential
    // curves drop steeply at first, which over a few milliseconds would itself be heard as a click.
    constexpr int32_t kEvenFallCurve = 1;

    bool isActive (const WLF_Voice& voice) noexcept { return voice.note >= 0; }

    void deleteChain (WLF_Player::InstrumentTables* tables) noexcept
    {
        while (tables != nullptr)
        {
            auto* next = tables->next;
            delete tables;
            tables = next;
        }
    }

    void forgetTables (WLF_Voice& voice) noexcept
    {
        voice.fadingOut = false;
        voice.fadeGeneration = 0;
        voice.zone = nullptr;
        voice.sample = nullptr;
        voice.loadedFrames = nullptr;
    }
}

//==============================================================================
std::unique_ptr<WLF_Player::InstrumentTables> WLF_Player::BeginTableChange()
{
    auto tables = std::make_unique<InstrumentTables>();
    tables->serial = heldSerial.fetch_add (1, std::memory_order_seq_cst) + 1;

    // What the render has let go of since the last change goes here, off the render thread.
    DeleteDiscardedTables();
    return tables;
}

void WLF_Player::HandOverTables (std::unique_ptr<InstrumentTables> tables)
{
    if (tables == nullptr)
        return;

    // Room in PlayVoice's lists for the largest request this instrument can make, so no note allocates.
    tables->zoneList.reserve (std::max (initialZoneListSize, tables->zones.size() + 1));
    tables->sampleList.reserve (std::max (initialSampleListSize, tables->samples.size()));

    // Nothing sounding: the tables go in place now, so whoever loaded finds them there. The render is held off
    // only for that moment, and only when it had nothing to play the last time it looked.
    if (activeVoices.load (std::memory_order_relaxed) == 0)
    {
        holdRender();

        if (countActiveVoices() == 0)
        {
            // Older tables still waiting are never to play, and no voice reads any of the replaced ones.
            std::unique_ptr<InstrumentTables> stale (handedOverTables.exchange (nullptr, std::memory_order_acq_rel));
            for (auto& voice : voices)
                if (voice->fadingOut)
                    forgetTables (*voice);
            InstrumentTables* replaced = replacedTables;
            replacedTables = nullptr;

            installTables (*tables, false, 0);
            releaseRender();

            // The replaced tables go now, on this thread.
            deleteChain (replaced);
            tables.reset();
            DeleteDiscardedTables();
            return;
        }

        releaseRender();
    }

    // The render takes them up at its next call; tables an earlier change left waiting are dropped unused.
    std::unique_ptr<InstrumentTables> stale (handedOverTables.exchange (tables.release(), std::memory_order_acq_rel));
}

bool WLF_Player::hasTablesToTakeUp() const noexcept
{
    return handedOverTables.load (std::memory_order_seq_cst) != nullptr;
}

void WLF_Player::DeleteDiscardedTables() noexcept
{
    deleteChain (discardedTables.exchange (nullptr, std::memory_order_acq_rel));
}

//==============================================================================
void WLF_Player::takeUpTables() noexcept
{
    if (auto* tables = handedOverTables.exchange (nullptr, std::memory_order_acq_rel))
    {
        const auto generation = ++lastFadeGeneration == 0 ? ++lastFadeGeneration : lastFadeGeneration;

        if (installTables (*tables, true, generation) > 0)
        {
            // It now holds the tables it replaced, which the fading voices still read.
            tables->fadeGeneration = generation;
            tables->next = replacedTables;
            replacedTables = tables;
        }
        else
        {
            discardTables (tables);
        }
    }

    releaseRetiredTables();
}

void WLF_Player::releaseRetiredTables() noexcept
{
    InstrumentTables** link = &replacedTables;
    bool released = false;

    while (*link != nullptr)
    {
        auto* tables = *link;
        const auto generation = tables->fadeGeneration;

        const bool stillRead = std::any_of (voices.begin(), voices.end(), [generation] (const auto& voice) {
            return voice->fadingOut && voice->fadeGeneration == generation && isActive (*voice);
        });

        if (stillRead)
        {
            link = &tables->next;
            continue;
        }

        // No voice reads these tables any more: forget the pointers into them before they may go.
        for (auto& voice : voices)
            if (voice->fadingOut && voice->fadeGeneration == generation)
                forgetTables (*voice);

        *link = tables->next;
        tables->next = nullptr;
        discardTables (tables);
        released = true;
    }

    // A failed load kept the render going only for the voices that faded out.
    if (released && replacedTables == nullptr && header == nullptr)
        ready.store (0, std::memory_order_seq_cst);
}

void WLF_Player::discardTables (InstrumentTables* tables) noexcept
{
    // A push onto a stack that other threads only ever empty whole: no waiting, and no ABA to fear.
    auto* head = discardedTables.load (std::memory_order_relaxed);
    do
        tables->next = head;
    while (! discardedTables.compare_exchange_weak (head, tables, std::memory_order_release, std::memory_order_relaxed));
}

int WLF_Player::installTables (InstrumentTables& tables, bool fade, std::uint32_t generation) noexcept
{
    // The voices sounding now either fade out on the tables they started with, which the swap below keeps in
    // `tables`, or (with nothing sounding) let go of them; every other voice forgets its pointers, but for those
    // still fading from an earlier change, on tables kept for them.
    int fading = 0;

    for (auto& voice : voices)
    {
        if (voice->fadingOut)
            continue;

        if (fade && isActive (*voice))
        {
            FadeOutVoice (*voice, generation);
            ++fading;
            continue;
        }

        if (isActive (*voice))
            voice->EndVoice();

        forgetTables (*voice);
        voice->triggerType = 0;
        voice->exclusiveGroup = 0;
    }

    // Keys and round robin start afresh with the new instrument; the sustain pedal stays where the player holds
    // it, so a chord struck after the change is held as the one before would have been.
    std::fill (std::begin (keyDown), std::end (keyDown), false);
    std::fill (std::begin (voiceOfKey), std::end (voiceOfKey), -1);
    std::fill (std::begin (roundRobinCounters), std::end (roundRobinCounters), -1);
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

    // The string bank's pedal follows the held damper as the new instrument's own pedal handling would set it.
    const int32_t voiceMode = getVoiceMode();
    const bool polyphonic = voiceMode == voicePoly || voiceMode == voicePolySameNoteCut;
    harp->SetPedal (damperDown && polyphonic && getResonanceMode() >= 2);

    if (tables.finish)
        tables.finish (*this);

    // Changes asked for while these tables were on their way, unless a later change is on its way too: its
    // own finish reads values from after this one's, and the changes made meanwhile wait for it.
    if (tables.serial > installedSerial.load (std::memory_order_seq_cst))
        installedSerial.store (tables.serial, std::memory_order_seq_cst);
    applyPendingNow();

    const int sounding = countFadingVoices();
    ready.store (loaded || sounding > 0 ? 1 : 0, std::memory_order_seq_cst);
    activeVoices.store (sounding, std::memory_order_relaxed);
    return fading;
}

bool WLF_Player::userParameterChangesHeld() const noexcept
{
    return installedSerial.load (std::memory_order_seq_cst) < heldSerial.load (std::memory_order_seq_cst);
}

void WLF_Player::FadeOutVoice (WLF_Voice& voice, std::uint32_t generation) noexcept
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
    voice.fadeGeneration = generation;
}

int WLF_Player::countActiveVoices() const noexcept
{
    int count = 0;
    for (const auto& voice : voices)
        count += isActive (*voice) ? 1 : 0;
    return count;
}

int WLF_Player::countFadingVoices() const noexcept
{
    int count = 0;
    for (const auto& voice : voices)
        count += voice->fadingOut && isActive (*voice) ? 1 : 0;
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
