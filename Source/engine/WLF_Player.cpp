#include "WLF_Player.h"

#include "WLF_VoiceLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kOneOver127 = 0.007874016f;
    constexpr float kDefaultTuningHz = 440.0f;

    // The pressure smoother's coefficient is exp ((1.35 - smoothing) x this scale): with a negative scale a
    // larger smoothing value keeps more of the previous value per control tick.
    constexpr float kPressureCutoffScale = -1.0f;

    // Continuous pedal thresholds (controller 64 values).
    constexpr int kPedalPressStart = 49;
    constexpr int kPedalLoudStroke = 120;
    constexpr int kPedalDownAt = 121;
    constexpr int kPedalHoldValue = 48;
    constexpr int kPedalNoiseDefault = 64;
    constexpr int kPedalNoiseMin = 32;
    constexpr int kPedalNoiseMax = 127;

    // Release of every sample zone under a fully pressed half pedal, seconds.
    constexpr float kHalfPedalReleaseSeconds = 4.0f;

    // Only keys of the damped part of the sympathetic-string bank follow keys and pedal.
    constexpr int kBankLowestKey = CPianoHarp::lowestKey;
    constexpr int kBankHighestKey = CPianoHarp::lowestKey + CPianoHarp::numDampedStrings - 1;

    // The thread's current render, so that a change made by the render thread itself applies at once and a
    // load asked for on it is refused instead of waiting for itself.
    // Initial-exec: in a plug-in loaded with dlopen the variable then lives in the static block every thread
    // gets when it starts, so a host's audio thread does not allocate it on its first render.
    __attribute__ ((tls_model ("initial-exec"))) thread_local const WLF_Player* renderingPlayer = nullptr;

    bool isValidKey (int note) noexcept { return note >= 0 && note < WLF_Player::numKeys; }

    // A velocity computed from a level, truncated and limited to 0..127 (limited first, so no level can
    // make the conversion undefined).
    int velocityFromLevel (float value) noexcept
    {
        return std::isnan (value) ? 0 : static_cast<int> (std::clamp (value, 0.0f, 127.0f));
    }

    bool zoneHolds (const WLF::KeyZoneStruct& zone, int note, int velocity) noexcept
    {
        return note >= zone.keyLow && note <= zone.keyHigh && velocity >= zone.velocityLow && velocity <= zone.velocityHigh;
    }

    bool sampleHolds (const WLF::SingleSampleStruct& sample, int note, int velocity) noexcept
    {
        return note >= sample.keyLow && note <= sample.keyHigh && velocity >= sample.velocityLow && velocity <= sample.velocityHigh;
    }
}

//==============================================================================
WLF_Player::WLF_Player (float rate, int32_t identifier)
    : instrumentId (identifier),
      sampleRate (rate),
      samplesPerTick (std::max (1, static_cast<int32_t> (rate / defaultControlRate))),
      lfo1 (defaultControlRate),
      lfo2 (defaultControlRate),
      harp (std::make_unique<CPianoHarp> (rate)),
      pressureCutoffScale (kPressureCutoffScale),
      pedalZone (std::make_unique<WLF::KeyZoneStruct>())
{
    lfo1.CreateTables();
    lfo2.CreateTables();

    const float a = std::exp ((1.35f - pressureSmoothing) * pressureCutoffScale);
    pressureSmoother[0] = a;
    pressureSmoother[1] = 1.0f - a;
    pressureSmoother[2] = a;

    // Pedal noises play through a zone that lets everything through unchanged and holds until the
    // sample ends.
    pedalZone->keyLow = 0;
    pedalZone->keyHigh = numKeys - 1;
    pedalZone->velocityLow = 0;
    pedalZone->velocityHigh = 127;
    pedalZone->AmpLevel = 1.0f;
    pedalZone->Pan = 0.5f;
    pedalZone->AmpEnvS = 1.0f;
    pedalZone->FiltEnvS = 1.0f;

    // Oscillator voices read pan, level and rate from the placeholder record: centred, 0 dB, no
    // resampling.
    synthSample.pan = 0.5f;
    synthSample.levelDb = 0.0f;
    synthSample.sampleRate = rate;
    synthSample.channels = 1;

    for (auto& value : requestedUserValues)
        value.store (0.0f, std::memory_order_relaxed);

    voices.reserve (static_cast<size_t> (voiceCount));

    for (int i = 0; i < voiceCount; ++i)
        voices.push_back (std::make_unique<WLF_Voice> (rate, controlRate));

    // The block render's side-by-side lanes have room for every voice, so it never allocates.
    const auto lanes = static_cast<size_t> (WLF_VoiceLanes::numLanes);
    const auto laneGroups = (static_cast<size_t> (voiceCount) + lanes - 1) / lanes;
    laneVoices.assign (laneGroups * lanes, nullptr);
    laneOfVoice.assign (static_cast<size_t> (voiceCount), -1);
    laneFrames.assign (laneGroups * lanes, 0);
    laneOutput.assign (laneGroups * lanes * static_cast<size_t> (WLF_VoiceLanes::maxFrames), 0.0f);

    zoneList.reserve (initialZoneListSize);
    sampleList.reserve (initialSampleListSize);

    std::fill (std::begin (voiceOfKey), std::end (voiceOfKey), -1);
    std::fill (std::begin (roundRobinCounters), std::end (roundRobinCounters), -1);

    AllSoundsOff();
    ApplyTuningNow (kDefaultTuningHz);
    WLF_SharedInstruments::PlayerCreated();
}

WLF_Player::~WLF_Player()
{
    // Nothing renders now: every set of tables still held, waiting or replaced, goes with the player.
    delete handedOverTables.exchange (nullptr);
    while (replacedTables != nullptr)
    {
        auto* next = replacedTables->next;
        delete replacedTables;
        replacedTables = next;
    }
    DeleteDiscardedTables();
    instrument.reset();
    WLF_SharedInstruments::PlayerDestroyed();
}

namespace
{
    // At namespace scope, so the render never passes a first-use guard for it.
    const std::vector<WLF::StereoSampleStruct> kNoFrames;
}

const std::vector<WLF::StereoSampleStruct>& WLF_Player::stereoSamples() const noexcept
{
    return instrument != nullptr ? instrument->frames : kNoFrames;
}

//==============================================================================
WLF_Player::RenderScope::RenderScope (WLF_Player& player) noexcept
    : owner (player), previous (renderingPlayer)
{
    // Only a render that finds the player ready stays registered: a load or a suspend that has cleared
    // `ready` waits for the registered ones to leave, and renders that keep coming back to back must not
    // hold it off by registering while it waits.
    owner.renderersInside.fetch_add (1, std::memory_order_seq_cst);
    if (! owner.renderMayEnter (wasHeldOff))
    {
        owner.renderersInside.fetch_sub (1, std::memory_order_seq_cst);
        return;
    }
    isInside = true;
    renderingPlayer = &owner;
    owner.takeUpTables();
}

WLF_Player::RenderScope::~RenderScope()
{
    if (! isInside)
        return;
    renderingPlayer = previous;
    owner.renderersInside.fetch_sub (1, std::memory_order_seq_cst);
}

bool WLF_Player::isRenderingOnThisThread() const noexcept
{
    return renderingPlayer == this;
}

bool WLF_Player::RunWhileRenderStopped (const std::function<void()>& work)
{
    if (isRenderingOnThisThread())
        return false;

    std::lock_guard<std::mutex> lock (tableMutex);

    // Held off by a flag of its own, not through `ready`: the work may say what is playable (AllSoundsOff
    // sets `ready`), and no render may come in before the work and the changes it leaves pending are done.
    holdRender();

    if (work)
        work();

    applyPendingNow();
    releaseRender();
    return true;
}

bool WLF_Player::renderMayEnter (bool& heldOff) const noexcept
{
    // A render already inside on this thread keeps any hold waiting until it leaves, so what it calls (a MIDI
    // message between two frames) goes in with it: refused, that message would be lost.
    heldOff = ! isRenderingOnThisThread() && renderHeldOff.load (std::memory_order_seq_cst);
    return (ready.load (std::memory_order_seq_cst) == 1 || hasTablesToTakeUp()) && ! heldOff;
}

bool WLF_Player::enterRender() noexcept
{
    // Registering before reading `ready` and the hold (all sequentially consistent) means a loader that has
    // cleared `ready`, or a caller that holds the render off, either sees this render and waits for it, or
    // this render sees it and stays out.
    renderersInside.fetch_add (1, std::memory_order_seq_cst);

    bool heldOff = false;
    if (! renderMayEnter (heldOff))
    {
        renderersInside.fetch_sub (1, std::memory_order_seq_cst);
        return false;
    }

    takeUpTables();
    return true;
}

void WLF_Player::leaveRender() noexcept
{
    renderersInside.fetch_sub (1, std::memory_order_seq_cst);
}

//==============================================================================
void WLF_Player::requestChange (int bit, bool needsSamples)
{
    if (needsSamples)
        sampleGatedChanges.fetch_or (1u << bit, std::memory_order_seq_cst);
    else
        sampleGatedChanges.fetch_and (~(1u << bit), std::memory_order_seq_cst);

    pendingChanges.fetch_or (1u << bit, std::memory_order_seq_cst);

    if (isRenderingOnThisThread())
    {
        applyPendingNow();
        return;
    }

    // Apply here only while no render can be inside the tables: `ready` is 0 and no load runs (a load
    // holds the mutex and applies what is pending before it publishes). Otherwise the render thread
    // picks the change up at its next call.
    while (pendingChanges.load (std::memory_order_seq_cst) != 0)
    {
        std::unique_lock<std::mutex> lock (tableMutex, std::try_to_lock);

        if (! lock.owns_lock())
            return;

        if (ready.load (std::memory_order_seq_cst) != 0 || renderersInside.load (std::memory_order_seq_cst) != 0)
            return;

        applyPendingNow();
    }
}

void WLF_Player::ApplyPendingChanges()
{
    applyPendingNow();
}

void WLF_Player::applyPendingNow()
{
    // Changes made while new tables are on their way wait for them: the tables in use are about to go.
    if (userParameterChangesHeld())
        return;

    const uint32_t bits = pendingChanges.exchange (0, std::memory_order_acq_rel);

    if (bits == 0)
        return;

    const uint32_t gated = sampleGatedChanges.load (std::memory_order_seq_cst);

    for (int i = 0; i < WLF::userParameterCount; ++i)
        if ((bits & (1u << i)) != 0 && ! ((gated & (1u << i)) != 0 && stereoSamples().empty()))
            ApplyUserParameterNow (i, requestedUserValues[i].load (std::memory_order_relaxed));
}

void WLF_Player::setUserParameter (int index, float value, bool)
{
    if (index < 0 || index >= WLF::userParameterCount)
        return;

    requestedUserValues[index].store (value, std::memory_order_relaxed);
    requestChange (index, false);
}

void WLF_Player::RequestEngineParameter (int index, float value)
{
    if (index < 0 || index >= WLF::userParameterCount)
        return;

    requestedUserValues[index].store (value, std::memory_order_relaxed);
    requestChange (index, true);
}

void WLF_Player::SetTuning (float hz)
{
    // The tuning ratio is atomic, and the string bank's frequencies and delays are never touched by the
    // render, so this needs no hand-over; only two callers must not interleave.
    std::lock_guard<std::mutex> lock (tuningMutex);
    ApplyTuningNow (hz);
}

void WLF_Player::ApplyTuningNow (float hz)
{
    harp->SetTuning (hz);

    // The ratio reaches every kind of voice through its pitch ratio: a sample's playback rate, a string's
    // delay and an oscillator's frequency all follow from it. The oscillators' step of one hertz therefore
    // stays 1 / sample rate; scaling it as well would apply the tuning twice to the oscillator zones.
    const float ratio = hz / 440.0f;

    for (auto& voice : voices)
        voice->tuningRatio.store (ratio, std::memory_order_relaxed);
}

//==============================================================================
int32_t WLF_Player::getHeaderInt (int word) const noexcept
{
    return header != nullptr ? header->getInt (word) : 0;
}

float WLF_Player::getHeaderFloat (int word) const noexcept
{
    return header != nullptr ? header->getFloat (word) : 0.0f;
}

int32_t WLF_Player::getVoiceMode() const noexcept
{
    // A new note cuts every sounding voice in any mode but the two polyphonic ones, so a value the file format
    // does not name is played as the plain monophonic mode throughout: its note-off then finds the note it
    // started instead of leaving it sounding.
    const int32_t mode = getHeaderInt (WLF::HeaderWord::voiceMode);
    return mode >= voicePoly && mode <= voiceMonoLegato ? mode : static_cast<int32_t> (voiceMono);
}

int32_t WLF_Player::getResonanceMode() const noexcept
{
    return getHeaderInt (WLF::HeaderWord::resonanceMode);
}

//==============================================================================
void WLF_Player::ProcessMidi (const unsigned char* message, int)
{
    if (message == nullptr || ! enterRender())
        return;

    applyPendingNow();

    const int status = message[0];
    const int kind = (status - 0x80) >> 4;
    const int data1 = message[1] & 0x7F;
    const int data2 = message[2] & 0x7F;

    switch (kind)
    {
        case 0:
            NoteOff (data1, data2);
            break;

        case 1:
            if (data2 != 0)
                NoteOn (data1, data2);
            else
                NoteOff (data1, 0);
            break;

        case 3:
            if (data1 == 1)
                modWheel = static_cast<float> (data2) * kOneOver127 * getHeaderFloat (WLF::HeaderWord::modWheelScale);
            else if (data1 == 11)
                expression = static_cast<float> (data2) * kOneOver127 * getHeaderFloat (WLF::HeaderWord::expressionScale);
            else if (data1 == 64)
            {
                const int damperMode = getHeaderInt (WLF::HeaderWord::damperMode);

                if (damperMode == damperSwitch)
                {
                    damperTarget = data2 >= 64;

                    if (damperTarget != damperDown)
                    {
                        damperDown = damperTarget;
                        Damper (127);
                    }
                }
                else if (damperMode == damperContinuous)
                {
                    HandleContinuousDamper (data2);
                }
            }
            break;

        case 5:
            channelPressure = static_cast<float> (data1) * kOneOver127 * getHeaderFloat (WLF::HeaderWord::pressureScale);
            break;

        case 6:
        {
            pitchBend = static_cast<float> (data1 | (data2 << 7)) / 16384.0f - 0.5f;
            const double bend = static_cast<double> (pitchBend * (pitchBend > 0.0f ? bendUpRange : bendDownRange));

            for (int i = 0; i < voiceCount; ++i)
                voices[static_cast<size_t> (i)]->pitchBend = bend;
            break;
        }

        default:
            break;
    }

    activeVoices.store (countActiveVoices(), std::memory_order_relaxed);
    leaveRender();
}

void WLF_Player::HandleContinuousDamper (int value)
{
    SetContinuousDamper (static_cast<float> (value) / 127.0f);

    const auto now = clock();
    const auto millisecondsSince = [now] (Clock::time_point start)
    {
        return static_cast<long long> (std::chrono::duration_cast<std::chrono::milliseconds> (now - start).count());
    };

    int velocity = kPedalNoiseDefault;

    if (value >= kPedalPressStart)
    {
        if (! pressTimerRunning)
        {
            pressTimerStart = now;
            pressTimerRunning = true;
        }

        if (value >= kPedalLoudStroke)
            velocity = static_cast<int> (std::clamp<long long> (kPedalNoiseMax - millisecondsSince (pressTimerStart),
                                                                 kPedalNoiseMin, kPedalNoiseMax));

        if (value >= kPedalDownAt)
            damperTarget = true;
    }
    else
    {
        if (! releaseTimerRunning)
        {
            releaseTimerStart = now;
            releaseTimerRunning = true;
        }

        velocity = static_cast<int> (std::clamp<long long> (kPedalNoiseMax - millisecondsSince (releaseTimerStart),
                                                             kPedalNoiseMin, kPedalNoiseMax));

        if (value != kPedalHoldValue)
            damperTarget = false;
    }

    if (damperTarget != damperDown)
    {
        damperDown = damperTarget;
        Damper (velocity);
        pressTimerRunning = false;
        releaseTimerRunning = false;
    }
}

//==============================================================================
void WLF_Player::NoteOn (int note, int velocity)
{
    if (header == nullptr || ! isValidKey (note))
        return;

    velocity = std::clamp (velocity, 0, 127);
    const int32_t voiceMode = getVoiceMode();

    if (voiceMode == voiceMono || voiceMode == voiceMonoLegato)
    {
        monoVelocity = velocity;
        glideRatio = 1.0f;

        if (voiceMode == voiceMonoLegato && std::any_of (std::begin (keyDown), std::end (keyDown), [] (bool k) { return k; }))
        {
            glideRatio = static_cast<float> (std::pow (2.0, (monoNote - note) / 12.0));

            for (auto& voice : voices)
                if (voice->note >= 0 && ! voice->fadingOut)
                    voice->NoteOn (note, velocity, false);

            monoNote = note;
            keyDown[note] = true;
            return;
        }

        monoNote = note;
    }

    keyDown[note] = true;
    PlayVoice (note, velocity, triggerAttack);

    if ((voiceMode == voicePoly || voiceMode == voicePolySameNoteCut)
        && note >= kBankLowestKey && note <= kBankHighestKey && getResonanceMode() >= 2)
        harp->HoldString (note - kBankLowestKey);
}

void WLF_Player::NoteOff (int note, int velocity)
{
    if (header == nullptr || ! isValidKey (note))
        return;

    const int32_t voiceMode = getVoiceMode();

    if (voiceMode == voicePoly || voiceMode == voicePolySameNoteCut)
    {
        if (! damperDown)
        {
            float maxLevel = 0.0f;

            for (auto& voice : voices)
            {
                if (voice->note == note)
                {
                    ReleaseVoice (*voice);
                    maxLevel = std::max (maxLevel, voice->level);
                }
            }

            if (keyDown[note])
            {
                const int releaseVelocity = velocity >= 128
                    ? std::clamp (velocity - 128, 0, 127)
                    : velocityFromLevel ((velocity < 1 ? 250.0f : static_cast<float> (velocity) / 127.0f * 100.0f + 200.0f) * maxLevel);

                PlayVoice (note, releaseVelocity, triggerRelease);
            }
        }

        keyDown[note] = false;

        if (getResonanceMode() >= 2 && note >= kBankLowestKey && note <= kBankHighestKey)
            harp->ReleaseString (note - kBankLowestKey);

        return;
    }

    keyDown[note] = false;

    if (damperDown || note != monoNote)
        return;

    for (int k = note - 1; k >= 0; --k)
    {
        if (keyDown[k])
        {
            NoteOn (k, monoVelocity);
            return;
        }
    }

    for (int k = note + 1; k < numKeys; ++k)
    {
        if (keyDown[k])
        {
            NoteOn (k, monoVelocity);
            return;
        }
    }

    for (auto& voice : voices)
        if (voice->note == note)
            ReleaseVoice (*voice);
}

void WLF_Player::Damper (int velocity)
{
    const int32_t voiceMode = getVoiceMode();
    const bool polyphonic = voiceMode == voicePoly || voiceMode == voicePolySameNoteCut;
    const int32_t resonanceMode = getResonanceMode();

    if (polyphonic && resonanceMode >= 2)
        harp->SetPedal (damperDown);

    const int noiseVelocity = velocityFromLevel (static_cast<float> (velocity) * pedalNoiseLevel);

    if (damperDown)
    {
        if (resonanceMode >= 1)
        {
            for (auto& voice : voices)
            {
                if (! isValidKey (voice->note) || keyDown[voice->note] || voice->zone == nullptr || voice->fadingOut)
                    continue;

                if (voice->zone->zoneKind <= 0 || voice->zone->stringsOn != 0)
                {
                    voice->ampEnvelope.state = CAHDSRenv::stateDecay;
                    voice->filterEnvelope.state = CAHDSRenv::stateDecay;
                }
            }
        }

        if (polyphonic)
            PlayVoice (-1, noiseVelocity, triggerPedalDown);

        return;
    }

    if (! polyphonic)
    {
        for (auto& voice : voices)
            if (voice->note >= 0 && ! (isValidKey (voice->note) && keyDown[voice->note]))
                ReleaseVoice (*voice);

        return;
    }

    if (! voices.empty())
    {
        for (int k = 0; k < numKeys; ++k)
        {
            if (keyDown[k])
                continue;

            for (auto& voice : voices)
            {
                if (voice->triggerType != triggerAttack || voice->note != k || voice->fadingOut)
                    continue;

                ReleaseVoice (*voice);

                if (voiceOfKey[k] >= 0)
                {
                    const float level = voices[static_cast<size_t> (voiceOfKey[k])]->level;
                    PlayVoice (k, velocityFromLevel (level * 100.0f), triggerRelease);
                    voiceOfKey[k] = -1;
                }
            }
        }
    }

    PlayVoice (-1, noiseVelocity, triggerPedalUp);
}

void WLF_Player::SetContinuousDamper (float depth)
{
    if (zones == nullptr)
        return;

    bool changed = false;
    const size_t count = std::min (zones->size(), loadedZones.size());

    for (size_t i = 0; i < count; ++i)
    {
        auto& zone = (*zones)[i];

        if (zone.zoneKind != 0)
            continue;

        const auto& original = loadedZones[i];
        zone.AmpEnvR = original.AmpEnvR + (kHalfPedalReleaseSeconds - original.AmpEnvR) * depth;
        zone.FiltEnvR = original.FiltEnvR + (kHalfPedalReleaseSeconds - original.FiltEnvR) * depth;
        changed = true;
    }

    if (! changed)
        return;

    for (auto& voice : voices)
    {
        if (voice->zone == nullptr || voice->fadingOut)
            continue;

        voice->ampEnvelope.release = voice->zone->AmpEnvR;
        voice->filterEnvelope.release = voice->zone->FiltEnvR;
        voice->ampEnvelope.CalcCoefficients();
        voice->filterEnvelope.CalcCoefficients();
    }
}

//==============================================================================
void WLF_Player::ReleaseVoice (WLF_Voice& voice) noexcept
{
    if (voice.fadingOut)
        return;

    voice.ampEnvelope.Release();
    voice.filterEnvelope.Release();
    voice.pulse.Release();
}

void WLF_Player::FastRelease (WLF_Voice& voice, float seconds) noexcept
{
    // A voice fading out after a change of instrument is already on its way out, and no faster than this.
    if (voice.fadingOut)
        return;

    if (voice.ampEnvelope.curveType == CAHDSRenv::curveFlat)
    {
        voice.ampEnvelope.Stop();
        voice.filterEnvelope.Stop();
        return;
    }

    for (CAHDSRenv* envelope : { &voice.ampEnvelope, &voice.filterEnvelope })
    {
        envelope->release = seconds;
        envelope->CalcCoefficients();
        envelope->Release();
    }

    voice.pulse.Release();
}

int WLF_Player::ChooseVoice()
{
    const int last = std::clamp (lastStolen, 0, voiceCount - 1);

    for (int i = 0; i < voiceCount; ++i)
        if (i != last && voices[static_cast<size_t> (i)]->note < 0)
            return i;

    // No free voice: cut the quietest voice whose key is not held and give the note to the voice cut at
    // the previous steal, which has had the time since then to fade.
    float minLevel = 1.0f;
    int cut = last;

    for (int i = 0; i < voiceCount; ++i)
    {
        if (i == last)
            continue;

        const auto& voice = *voices[static_cast<size_t> (i)];
        const bool held = isValidKey (voice.note) && keyDown[voice.note];

        if (! held && voice.level < minLevel)
        {
            minLevel = voice.level;
            cut = i;
            lastStolen = i;
        }
    }

    FastRelease (*voices[static_cast<size_t> (cut)], stealReleaseSeconds);
    return last;
}

void WLF_Player::StartVoice (int voiceIndex, int note, int velocity, WLF::KeyZoneStruct* zone,
                             const WLF::SingleSampleStruct* sample, const WLF::StereoSampleStruct* frames)
{
    auto& voice = *voices[static_cast<size_t> (voiceIndex)];

    if (isValidKey (note))
        voiceOfKey[note] = voiceIndex;

    voice.setZoneAndSample (zone, sample, frames);
    voice.NoteOn (note, velocity, true);
    voice.pitchBend = static_cast<double> (pitchBend * (pitchBend > 0.0f ? bendUpRange : bendDownRange));
}

void WLF_Player::PlayVoice (int note, int velocity, int trigger)
{
    if (zones == nullptr || samples == nullptr)
        return;

    const int32_t voiceMode = getVoiceMode();

    if (trigger == triggerAttack)
    {
        if (voiceMode == voicePolySameNoteCut)
        {
            for (auto& voice : voices)
                if (voice->note == note && voice->triggerType == triggerAttack)
                    FastRelease (*voice, cutReleaseSeconds);
        }
        else if (voiceMode == voicePoly)
        {
            // From the eighth voice of the same note met on, the quietest one found so far is cut.
            WLF_Voice* candidate = nullptr;
            float minLevel = 1.0f;
            int count = 0;

            for (auto& voice : voices)
            {
                if (voice->note != note)
                    continue;

                bool counts = candidate != nullptr;

                if (voice->level < minLevel)
                {
                    candidate = voice.get();
                    minLevel = voice->level;
                    counts = true;
                }

                if (counts)
                {
                    if (count >= 7)
                        FastRelease (*candidate, cutReleaseSeconds);

                    ++count;
                }
            }
        }
        else
        {
            for (auto& voice : voices)
                if (voice->note >= 0)
                    FastRelease (*voice, cutReleaseSeconds);
        }

        for (auto& zone : *zones)
        {
            if (zone.zoneKind > 0 && zoneHolds (zone, note, velocity))
                StartVoice (ChooseVoice(), note, velocity, &zone, &synthSample, nullptr);
        }
    }

    // Zone list.
    zoneList.clear();

    if (trigger == triggerAttack || trigger == triggerRelease)
    {
        const bool layerAll = getHeaderInt (WLF::HeaderWord::layerAllZones) != 0;

        for (auto& zone : *zones)
        {
            if (zone.zoneKind <= 0 && zoneHolds (zone, note, velocity))
            {
                zoneList.push_back (&zone);

                if (! layerAll)
                    break;
            }
        }
    }
    else
    {
        zoneList.push_back (pedalZone.get());
    }

    // Sample list.
    if (samples->empty())
    {
        controlCounter = samplesPerTick;
        return;
    }

    sampleList.clear();

    for (const auto& sample : *samples)
    {
        if (sample.triggerType != trigger)
            continue;

        if (trigger == triggerAttack || trigger == triggerRelease)
        {
            if (sampleHolds (sample, note, velocity))
                sampleList.push_back (&sample);
        }
        else
        {
            sampleList.push_back (&sample);
            note = sample.rootKey;
        }
    }

    if (! zoneList.empty())
    {
        const int zoneCount = static_cast<int> (zones->size());
        const int listLength = static_cast<int> (sampleList.size());
        int listPosition = 0;
        int currentGroup = 0;

        for (const WLF::SingleSampleStruct* sample : sampleList)
        {
            const bool bound = sample->boundZone > 0 && sample->boundZone < zoneCount;
            const size_t visits = bound ? 1 : zoneList.size();

            for (size_t z = 0; z < visits; ++z)
            {
                WLF::KeyZoneStruct* zone = bound ? &(*zones)[static_cast<size_t> (sample->boundZone)] : zoneList[z];

                if (bound && ! zoneHolds (*zone, note, velocity))
                    break;

                const int group = sample->roundRobinGroup;
                int groupUsed;

                if (group <= 0 || group >= numRoundRobinGroups)
                {
                    groupUsed = currentGroup;
                }
                else if (group == currentGroup)
                {
                    continue;
                }
                else if (listPosition > roundRobinCounters[group])
                {
                    roundRobinCounters[group] = listPosition;
                    groupUsed = group;
                }
                else
                {
                    ++listPosition;

                    if (listPosition == listLength && listPosition >= roundRobinCounters[currentGroup])
                        roundRobinCounters[currentGroup] = -1;

                    continue;
                }

                if (sample->exclusiveGroup > 0)
                {
                    for (auto& voice : voices)
                        if (voice->exclusiveGroup == sample->exclusiveGroup && ! (voice->note == note && voice->triggerType == trigger))
                            FastRelease (*voice, cutReleaseSeconds);
                }

                const auto frameIndex = static_cast<size_t> (sample->stereoIndex);
                const auto& loadedFrames = stereoSamples();
                const WLF::StereoSampleStruct* frames = frameIndex < loadedFrames.size() ? &loadedFrames[frameIndex] : nullptr;

                if (frames != nullptr)
                    StartVoice (ChooseVoice(), note, velocity, zone, sample, frames);

                ++listPosition;

                if (listPosition == listLength && listPosition >= roundRobinCounters[groupUsed])
                    roundRobinCounters[groupUsed] = -1;

                currentGroup = groupUsed;
            }
        }
    }

    controlCounter = samplesPerTick;
}

//==============================================================================
void WLF_Player::AllSoundsOff()
{
    for (auto& voice : voices)
    {
        voice->ampEnvelope.Stop();
        voice->filterEnvelope.Stop();
        voice->filter->Reset();
        voice->level = 0.0f;
    }

    std::fill (std::begin (keyDown), std::end (keyDown), false);
    std::fill (std::begin (voiceOfKey), std::end (voiceOfKey), -1);
    std::fill (std::begin (roundRobinCounters), std::end (roundRobinCounters), -1);
    harp->Clear();

    bool playable = samples != nullptr && ! samples->empty();

    if (zones != nullptr)
        playable = playable || std::any_of (zones->begin(), zones->end(), [] (const WLF::KeyZoneStruct& z) { return z.zoneKind > 0; });

    ready.store (playable ? 1 : 0, std::memory_order_seq_cst);
}
