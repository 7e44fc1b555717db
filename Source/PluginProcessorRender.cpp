// The audio callback: MIDI in, the engine rendered sample by sample through the mono chain, the amplifier
// stage over the block, then the stereo chain and the muting gain.

#include "PluginProcessor.h"
#include "ZanVelocityCurveEditor.h"
#include "WLF_Synth.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <cstring>

namespace
{
constexpr int kDamperController = 64;
constexpr int kAllChannels = 17;
} // namespace

namespace
{
/** Counts the renders running on this thread: nothing inside one may wait, read a file or post a message. */
struct ScopedRender
{
    explicit ScopedRender (int& depth) noexcept : count (depth) { ++count; }
    ~ScopedRender() { --count; }
    int& count;
};

bool isProgramChange (const juce::uint8* data, int numBytes) noexcept
{
    return numBytes >= 2 && (data[0] & 0xf0) == 0xc0;
}
} // namespace

void PluginProjectAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const ScopedRender rendering (rendersOnThisThread);
    renderedOnThisThread = true;

    // An offline bounce must sound the same every time: it lets a model load finish before it goes on, where
    // a real-time render would play on in silence.
    waitForLoadsWhenOffline();

    // Renders register apart from the mappings: a rebuild waits for both before it starts, but only for the
    // mappings once it has ended (see runWithUnitsToItself).
    renderUsers.fetch_add (1);
    if (rebuilding.load())
    {
        renderUsers.fetch_sub (1);
        // A rebuild is replacing the units: render silence rather than wait for it.
        buffer.clear();
        midi.clear();
        return;
    }

    if (synth != nullptr)
        renderBlock (buffer, midi);
    renderUsers.fetch_sub (1);
}

void PluginProjectAudioProcessor::waitForLoadsWhenOffline()
{
    if (! isNonRealtime() || pianoLoader == nullptr)
        return;

    while (pianoLoader->isBusy() && ! rebuilding.load())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

bool PluginProjectAudioProcessor::handleMidiEvent (const juce::uint8* data, int numBytes, const WLF_Player::RenderScope& engine)
{
    if (numBytes < 1)
        return false;

    const int status = data[0];
    const int channelFilter = midiChannel.load (std::memory_order_relaxed);
    if (channelFilter < kAllChannels)
    {
        const int channel = status >= 0xf0 ? 0 : (status & 0x0f) + 1;
        if (channel != channelFilter)
            return false;
    }

    const int type = status & 0xf0;

    if (type == 0x80 || type == 0x90)
    {
        if (numBytes < 3)
            return false;
        const int note = data[1] & 0x7f;
        const int incoming = data[2] & 0x7f;
        const int mapped = velocityCurveEditor->mapVelocity (incoming);
        const bool noteOn = type == 0x90 && mapped != 0;
        if (noteOn)
            velocityCurveEditor->velocityMarkers[incoming].store (1.0f, std::memory_order_relaxed);

        playNoteOrPedal ({ (unsigned char) (noteOn ? 0x90 : 0x80), (unsigned char) note, (unsigned char) mapped }, engine);
        return false;
    }

    if (type == 0xb0)
    {
        if (numBytes < 3)
            return false;
        const int controller = data[1] & 0x7f;
        const float value = (float) (data[2] & 0x7f) / 127.0f;

        if (controller == kDamperController)
        {
            const bool down = value >= 0.5f;
            synth->sustain.store (down, std::memory_order_relaxed);
            playNoteOrPedal ({ 0xb0, (unsigned char) kDamperController, (unsigned char) (down ? 127 : 0) }, engine);
            return false;
        }

        if (! receiveControlChange.load (std::memory_order_relaxed))
            return false;
        for (int i = 0; i < PluginProject::numParameters; ++i)
            if (PluginProject::Parameters[i].MidiCC == controller)
                setParameterWithoutPosting (i, value);
        return false;
    }

    if (type == 0xc0)
    {
        if (numBytes < 2 || ! receiveProgramChange.load (std::memory_order_relaxed))
            return false;
        const int program = data[1] & 0x7f;
        if (program >= getNumPrograms())
            return false;

        // Marked as a MIDI recall: it comes from the in-memory bank at once, timed by the event, not by the
        // wall clock that guards recalls after a restored host state.
        midiRecallThread.store (std::this_thread::get_id());
        setCurrentProgram (program);
        midiRecallThread.store ({});
        return true;
    }
    return false;
}

bool PluginProjectAudioProcessor::isModelOnItsWay() const noexcept
{
    const bool onItsWay = isPianoLoadPending() || (synth != nullptr && synth->player->hasTablesToTakeUp());
    if (auto* observer = modelQuestionObserver.load (std::memory_order_acquire))
        observer (onItsWay);
    return onItsWay;
}

void PluginProjectAudioProcessor::playNoteOrPedal (const HeldMidiQueue::Message& message, const WLF_Player::RenderScope& engine)
{
    // A note struck after a model change is to sound on the model chosen, which the engine takes up once it
    // has loaded: until then it waits here. A key-up or the pedal reaches what plays now, unless something
    // waits already, so that every event keeps its place in the order they came. Whatever the engine cannot
    // take at this moment (a load is putting its tables in place) waits too, and plays right after.
    const bool inside = engine.entered();
    const bool onItsWay = isModelOnItsWay();
    if (onItsWay || ! inside)
    {
        const bool noteOn = message[0] == 0x90;
        if ((onItsWay || engine.heldOff()) && (noteOn || ! heldMidi->empty() || ! inside))
        {
            heldMidi->push (message);
            return;
        }
    }

    // Another thread may ask for a model at any moment, and what waits then waits for that one: a message that
    // finds messages waiting goes behind them, so it plays with them, after them, whatever the answer is by then.
    if (! heldMidi->empty())
    {
        heldMidi->push (message);
        playHeldMidi (engine);
        return;
    }
    synth->player->ProcessMidi (message.data(), 3);
}

void PluginProjectAudioProcessor::playHeldMidi (const WLF_Player::RenderScope& engine)
{
    if (heldMidi->empty() || isModelOnItsWay())
        return;

    if (! engine.entered())
    {
        // Nothing is loaded and nothing is coming: the engine would drop what waits, as it drops what comes.
        if (! engine.heldOff())
            heldMidi->clear();
        return;
    }

    HeldMidiQueue::Message message {};
    while (heldMidi->pop (message))
        synth->player->ProcessMidi (message.data(), 3);
}

void PluginProjectAudioProcessor::renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // What waited for a model that is in place now plays from the start of this block.
    {
        WLF_Player::RenderScope renderScope (*synth->player);
        playHeldMidi (renderScope);
    }

    buffer.clear();
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    const bool canRender = numSamples > 0 && numChannels > 0;

    // Events are handled before the audio they precede, as one batch at the start of the block; a program
    // change splits the block, so that the recalled program takes effect at its own sample and the events
    // after it with it.
    int rendered = 0;
    for (const auto event : midi)
    {
        if (canRender && isProgramChange (event.data, event.numBytes) && event.samplePosition > rendered)
        {
            const int until = juce::jmin (event.samplePosition, numSamples);
            renderSegment (buffer, rendered, until - rendered);
            rendered = until;
        }

        bool recalled = false;
        {
            WLF_Player::RenderScope renderScope (*synth->player);
            recalled = handleMidiEvent (event.data, event.numBytes, renderScope);
        }
        if (recalled)
            waitForLoadsWhenOffline();
    }
    midi.clear();

    if (canRender)
        renderSegment (buffer, rendered, numSamples - rendered);
}

void PluginProjectAudioProcessor::renderSegment (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    // The mono chain and the amplifier stage run ahead of the muting gain over a whole stretch: a stretch that
    // went on past the silent frame would play the rest of it through the units as they were, and the changed
    // ones (a new cabinet, the phaser switched on) would start at the next block, stepping the fade-in.
    while (numSamples > 0)
    {
        const int untilChanges = mutingSystem->framesUntilChanges();
        const int n = untilChanges > 0 ? std::min (numSamples, untilChanges) : numSamples;
        renderStretch (buffer, start, n);
        start += n;
        numSamples -= n;
    }
}

void PluginProjectAudioProcessor::renderStretch (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    if (numSamples <= 0)
        return;

    auto* left = buffer.getWritePointer (0) + start;
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) + start : nullptr;
    auto& player = *synth->player;
    auto& bodyLevel = synth->bodyLevel;

    {
        WLF_Player::RenderScope renderScope (player);
        const bool ready = renderScope.entered();

        // The engine renders a chunk at a time into the left halves of the four buses the mix reads.
        constexpr int chunk = 256;
        constexpr int mixedBuses = 4;
        float busFrames[mixedBuses][chunk];
        float* const busLeft[mixedBuses] = { busFrames[0], busFrames[1], busFrames[2], busFrames[3] };

        for (int offset = 0; offset < numSamples; offset += chunk)
        {
            const int n = std::min (chunk, numSamples - offset);
            std::memset (busFrames, 0, sizeof (busFrames));
            if (ready)
                player.RenderBlock (busLeft, mixedBuses, n);

            for (int k = 0; k < n; ++k)
            {
                float x = busFrames[0][k] + bodyLevel.next() * busFrames[1][k] + busFrames[2][k] + busFrames[3][k];
                x = synth->ProcessOutputHighPass (x);
                x = equaliser->Process (x);
                x = phaser->Process (x);
                x = limiter->Process (x);
                left[offset + k] = x;
                if (right != nullptr)
                    right[offset + k] = x;
            }
        }

        if (player.peakSoundingVoices > peakSoundingVoices.load (std::memory_order_relaxed))
            peakSoundingVoices.store (player.peakSoundingVoices, std::memory_order_relaxed);
    }

    if (cabinetLoaded.load (std::memory_order_relaxed))
        if (auto* convolver = cabinetConvolver.load (std::memory_order_relaxed))
        {
            AmpStage::Process (left, numSamples, ampDrive.load (std::memory_order_relaxed), *convolver);
            if (right != nullptr)
                std::copy (left, left + numSamples, right);
        }

    for (int i = 0; i < numSamples; ++i)
    {
        float l = left[i];
        float r = right != nullptr ? right[i] : l;

        chorus->Process (l, r); // passes the pair below its least depth, but moves the depth's glide on
        if (! tremolo->bypassed.get() && tremolo->rate.get() > TremoloUnit::kMinimumRate)
            tremolo->Process (l, r);
        // The echoes and the tail take in what the muting fade lets through, as the output does: the seam a
        // switch makes at the silent frame (a new cabinet, say) would otherwise be stored at full level and step
        // the output when it comes back, after the fade.
        const float muting = mutingSystem->NextGain();
        pingPongDelay->Process (l * muting, r * muting);
        reverb->Process (l, r, pingPongDelay->leftOut, pingPongDelay->rightOut, pingPongDelay->smoothedLevel, muting);
        outputGain->Process (l, r);
        l *= muting;
        r *= muting;

        left[i] = l;
        if (right != nullptr)
            right[i] = r;
    }

    displayValues.peakLevel.store (outputGain->peakLevel.get(), std::memory_order_relaxed);
    displayValues.tremoloModulation.store (tremolo->modulation.get(), std::memory_order_relaxed);
    displayValues.tremoloBypassed.store (tremolo->bypassed.get(), std::memory_order_relaxed);
    displayValues.phaserLfo.store (phaser->lfoValue.get(), std::memory_order_relaxed);
    displayValues.phaserBypassed.store (phaser->bypassed.get(), std::memory_order_relaxed);
}

juce::pointer_sized_int PluginProjectAudioProcessor::handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value,
                                                                                    void* ptr, float)
{
    if (index == voiceStatisticsRequest)
        return peakSoundingVoices.load (std::memory_order_relaxed);
    if (index == modelStateRequest)
        return isPianoLoadPending() ? modelLoadPending : currentPianoType.load();
    if (index == modelInPlaceRequest)
    {
        // Read while no rebuild replaces the engine; during one, no model is in place yet.
        if (! tryEnterUnits())
            return modelLoadPending;
        const int inPlace = synth != nullptr ? synth->modelInPlace.load (std::memory_order_acquire) : -1;
        leaveUnits();
        return inPlace;
    }
    if (index == modelFolderRequest)
    {
        const auto folder = juce::File (userDataFolder + dataFolderName).getFullPathName() + "/";
        const auto bytes = folder.getNumBytesAsUTF8();
        if (ptr == nullptr || value <= 0 || bytes >= (size_t) value)
            return 0;
        folder.copyToUTF8 (static_cast<char*> (ptr), (size_t) value);
        return (juce::pointer_sized_int) bytes;
    }
    return 0;
}

juce::pointer_sized_int PluginProjectAudioProcessor::handleVstPluginCanDo (juce::int32, juce::pointer_sized_int, void*, float)
{
    return 0;
}
