// The DSP rebuild, the instrument loader's processor side and the exclusion that keeps renders and
// parameter mappings away from units while a rebuild replaces them.

#include "PluginProcessor.h"
#include "WLF_Synth.h"
#include "ZanResources.h"

#include <thread>

#include "PianoLoaderThread.h"

namespace
{
constexpr double kFallbackSampleRate = 44100.0;
constexpr float kCabinetGain = 0.4f;
const char* const kCabinetResources[] = { "", "Suitcase_wav", "Twin_wav", "Stack_wav", "Silver_wav", "Bass_wav" };
} // namespace

//==============================================================================
bool PluginProjectAudioProcessor::tryEnterUnits() noexcept
{
    unitUsers.fetch_add (1);
    if (rebuilding.load())
    {
        unitUsers.fetch_sub (1);
        return false;
    }
    return true;
}

void PluginProjectAudioProcessor::leaveUnits() noexcept
{
    unitUsers.fetch_sub (1);
}

bool PluginProjectAudioProcessor::isAudioThread() const noexcept
{
    // The thread that renders (hosts also deliver automation there between blocks), unless it is running a
    // rebuild: a host may prepare and render from one thread, and the rebuild's own load must run at once, or
    // it would be handed to the loader thread, which gives way to the rebuild, and the load would be lost.
    // Only thread identities are read here: the engine may be being replaced while this is asked.
    const auto self = std::this_thread::get_id();
    return rebuildThreadId.load() != self && audioThreadId.load (std::memory_order_relaxed) == self;
}

void PluginProjectAudioProcessor::applyDeferredParameters()
{
    for (auto mask = deferredParameters.exchange (0); mask != 0; mask = deferredParameters.exchange (0))
        for (int i = 0; i < PluginProject::numParameters; ++i)
            if (mask & (std::uint64_t { 1 } << i))
                SetPararameterInternal (i, getParameters()[i]->getValue());
}

//==============================================================================
void PluginProjectAudioProcessor::prepareToPlay (double sampleRate, int)
{
    runWithUnitsToItself ([this, sampleRate] {
        ResetDSP ((float) (sampleRate > 0.0 ? sampleRate : kFallbackSampleRate));
        for (int i = 0; i < PluginProject::numParameters; ++i)
            SetPararameterInternal (i, getParameters()[i]->getValue());
    });
}

void PluginProjectAudioProcessor::runWithUnitsToItself (const std::function<void()>& work)
{
    const std::lock_guard<std::mutex> lock (rebuildMutex);

    // Stop new renders and mappings from entering the units, then wait for those inside to leave. The render
    // returns silence meanwhile instead of waiting, so the host's audio thread is never blocked here.
    rebuilding.store (true);
    while (unitUsers.load() != 0)
        std::this_thread::yield();

    rebuildThreadId.store (std::this_thread::get_id());
    work();
    rebuildThreadId.store ({});

    rebuilding.store (false);
    while (unitUsers.load() != 0) // a mapping that saw the rebuild has marked its parameter by now
        std::this_thread::yield();
    applyDeferredParameters();
    if (tuningDeferred.exchange (false) && synth != nullptr)
        synth->player->SetTuning (tuningHz.load());
}

void PluginProjectAudioProcessor::ResetDSP (float sampleRate)
{
    if (! (sampleRate > 0.0f) || ! std::isfinite (sampleRate))
        sampleRate = (float) kFallbackSampleRate;

    if (pianoLoader == nullptr)
        pianoLoader = std::make_unique<PianoLoaderThread> ([this] (int type) {
            // A rebuild or a suspend may have the units: wait until it ends, then load. A rebuild has loaded
            // the current type itself by then, and the load below finds nothing to do.
            while (! tryEnterUnits())
            {
                const std::lock_guard<std::mutex> waitForTheOwner (rebuildMutex);
            }
            SetPianoType (type);
            leaveUnits();
        });

    const float tuning = tuningHz.load();

    auto newSynth = std::make_unique<CSynth> (sampleRate, WLF::DataKeys::instrumentId);
    newSynth->player->AllSoundsOff();
    newSynth->player->SetTuning (440.0f);
    newSynth->player->SetTuning (tuning);
    synth = std::move (newSynth);

    currentPianoType.store (-1);
    SetPianoType (0);

    equaliser = std::make_unique<MonoSemiParametricEQ> (sampleRate);
    tremolo = std::make_unique<TremoloUnit> (sampleRate);

    auto newPhaser = std::make_unique<CPhaser> (sampleRate);
    newPhaser->ApplyPreset (0);
    phaser = std::move (newPhaser);

    // Every cabinet is made ready for this rate and block size now, off the audio thread: switching the
    // amplifier type later only chooses one at silence.
    cabinetConvolver.store (nullptr);
    cabinetLoaded.store (false);
    for (int type = 1; type <= numCabinets; ++type)
    {
        auto convolver = std::make_unique<fftconvolver::FFTConvolver>();
        const auto impulse = LoadCabinetImpulse (type, sampleRate);
        const auto partition = (std::size_t) juce::jmax (0, getBlockSize());
        if (impulse.getNumSamples() > 0 && ! convolver->init (partition, impulse.getReadPointer (0), (std::size_t) impulse.getNumSamples()))
            convolver->reset();
        cabinetConvolvers[(size_t) type - 1] = std::move (convolver);
    }

    chorus = std::make_unique<CZanSimpleChorus> (sampleRate);
    limiter = std::make_unique<SoftLimiter> (sampleRate);
    pingPongDelay = std::make_unique<CPingPongDelay> (sampleRate);

    auto newReverb = std::make_unique<FX_Reverb> (sampleRate);
    newReverb->MakeRevBuffers (1.0f);
    reverb = std::move (newReverb);

    outputGain = std::make_unique<OutputGain> (sampleRate);
    mutingSystem = std::make_unique<CMutingSystem> (sampleRate);
}

juce::AudioBuffer<float> PluginProjectAudioProcessor::LoadCabinetImpulse (int ampType, double sampleRate)
{
    if (ampType < 1 || ampType > numCabinets || ! (sampleRate > 0.0))
        return {};

    int size = 0;
    const char* data = ZanResources::getResource (kCabinetResources[ampType], size);
    if (data == nullptr || size <= 0)
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader;
    for (int i = 0; i < formatManager.getNumKnownFormats() && reader == nullptr; ++i)
        reader.reset (formatManager.getKnownFormat (i)->createReaderFor (
            new juce::MemoryInputStream (data, (size_t) size, false), true));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return {};

    const int channels = (int) reader->numChannels;
    juce::AudioBuffer<float> buffer (channels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);

    if (reader->sampleRate != sampleRate && reader->sampleRate > 0.0)
    {
        const double ratio = reader->sampleRate / sampleRate;
        const int newLength = juce::roundToInt (juce::jmax (1.0, buffer.getNumSamples() / ratio));

        juce::MemoryAudioSource memory (buffer, false, false);
        juce::ResamplingAudioSource resampler (&memory, false, channels);
        resampler.setResamplingRatio (ratio);
        resampler.prepareToPlay (newLength, reader->sampleRate);

        juce::AudioBuffer<float> resampled (channels, newLength);
        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (resampled));
        resampled.applyGain ((float) ratio);
        buffer = std::move (resampled);
    }

    buffer.applyGain (kCabinetGain);
    return buffer;
}

//==============================================================================
void PluginProjectAudioProcessor::SetPianoType (int pianoType)
{
    if (pianoType < 0 || pianoType > 2 || synth == nullptr)
        return;

    if (isAudioThread())
    {
        pianoLoader->request (pianoType);
        return;
    }

    const std::lock_guard<std::mutex> lock (pianoTypeMutex);
    const auto path = userDataFolder + dataFileNames[pianoType];
    dataFilesPresent.store (juce::File (path).existsAsFile());
    if (! dataFilesPresent.load() || pianoType == currentPianoType.load())
        return;

    currentPianoType.store (pianoType);
    const auto result = synth->LoadInstrument (path.toStdString(), [this] (const std::string& id) {
        const int index = PluginProject::getParameterIndexFromID (juce::String (id));
        return index >= 0 ? getParameters()[index]->getValue() : 0.0f;
    });
    const std::lock_guard<std::mutex> errorLock (loadErrorMutex);
    lastLoadError = result.ok ? juce::String() : juce::String (result.error);
}

void PluginProjectAudioProcessor::releaseResources()
{
    // A host may still be inside a render when it suspends, and the loader thread may be loading: the units
    // are cleared with nobody else in them, as a rebuild has them.
    runWithUnitsToItself ([this] {
        if (equaliser != nullptr)
            equaliser->Clear();
        if (synth != nullptr)
        {
            // The damper goes up directly, without a pedal-release sample, and every key is let go.
            auto& player = *synth->player;
            player.RunWhileRenderStopped ([&player] {
                player.damperDown = false;
                player.harp->SetPedal (false);
                for (int note = 0; note < WLF_Player::numKeys; ++note)
                    player.NoteOff (note, 0);
            });
            synth->sustain.store (false);
        }
        for (auto& convolver : cabinetConvolvers)
            if (convolver != nullptr)
                convolver->clearHistory();
        if (pingPongDelay != nullptr)
            pingPongDelay->Clear();
        if (reverb != nullptr)
            reverb->Clear();
    });
}
