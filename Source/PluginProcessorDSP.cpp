// The DSP rebuild, the instrument loader's processor side and the exclusion that keeps renders and
// parameter mappings away from units while a rebuild replaces them.

#include "PluginProcessor.h"
#include "WLF_Synth.h"
#include "ZanResources.h"

#include <chrono>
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

bool PluginProjectAudioProcessor::isPianoLoadPending() const noexcept
{
    return pianoLoader != nullptr && pianoLoader->isBusy();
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
    const auto rebuild = [this, sampleRate] {
        runWithUnitsToItself ([this, sampleRate] {
            ResetDSP ((float) (sampleRate > 0.0 ? sampleRate : kFallbackSampleRate));
            for (int i = 0; i < PluginProject::numParameters; ++i)
                SetPararameterInternal (i, getParameters()[i]->getValue());
        });
    };

    // A host switching the plug-in on from a thread that may wait gets it back with the models loaded (inside
    // the rebuild, then any load that was still running). The framework switches it on inside an audio
    // callback when the host did not, and a rendering thread never waits: the loader loads meanwhile.
    if (callerMayBlock())
    {
        const HostControlCall hostCall;
        rebuild();
        FinishPianoTypeChange();
        return;
    }
    rebuild();
}

void PluginProjectAudioProcessor::runWithUnitsToItself (const std::function<void()>& work)
{
    const std::lock_guard<std::mutex> lock (rebuildMutex);

    // Stop new renders and mappings from entering the units, then wait for those inside to leave. The render
    // returns silence meanwhile instead of waiting, so the host's audio thread is never blocked here.
    rebuilding.store (true);
    while (unitUsers.load() != 0 || renderUsers.load() != 0)
        std::this_thread::yield();

    rebuildThreadId.store (std::this_thread::get_id());
    work();
    rebuildThreadId.store ({});

    // A mapping (or a retune) that saw the rebuild has marked its change once it has left. Renders are not
    // waited for here: they enter again as soon as the rebuild ends, and back-to-back renders on several
    // threads would hold this wait off for ever.
    rebuilding.store (false);
    while (unitUsers.load() != 0)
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
            // The engine is taken while no rebuild or suspend has the units (the loader waits for one to
            // end), then the units are left again at once: a rebuild that starts during the file load does
            // not wait for it, it hands the old engine back here instead (see ResetDSP).
            CSynth* target = nullptr;
            for (;;)
            {
                if (tryEnterUnits())
                {
                    {
                        const std::lock_guard<std::mutex> handOver (loaderHandOverMutex);
                        target = synth.get();
                        loaderTarget = target;
                    }
                    leaveUnits();
                    break;
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            if (target != nullptr)
                loadPianoTypeInto (*target, type);

            std::unique_ptr<CSynth> retired;
            {
                const std::lock_guard<std::mutex> handOver (loaderHandOverMutex);
                loaderTarget = nullptr;
                retired = std::move (retiredSynth);
            }
        });

    const float tuning = tuningHz.load();

    auto newSynth = std::make_unique<CSynth> (sampleRate, WLF::DataKeys::instrumentId);
    newSynth->player->AllSoundsOff();
    newSynth->player->SetTuning (440.0f);
    newSynth->player->SetTuning (tuning);

    std::unique_ptr<CSynth> oldSynth;
    {
        const std::lock_guard<std::mutex> handOver (loaderHandOverMutex);
        if (synth != nullptr && synth.get() == loaderTarget)
            retiredSynth = std::move (synth); // the loader is reading a file into it: it deletes it afterwards
        oldSynth = std::move (synth);
        synth = std::move (newSynth);
        currentPianoType.store (-1);
    }
    oldSynth.reset();
    // Notes kept back for the old engine's next model end with it, as its sounding notes do.
    heldMidi->clear();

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
    mutingSystem = std::make_unique<CMutingSystem> (sampleRate, [this] (int setting) { catchUpSwitchSetting (setting); });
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
    const auto ticket = requestPianoType (pianoType);
    if (ticket != 0 && callerMayBlock() && rebuildThreadId.load() != std::this_thread::get_id())
        awaitModelLoad (ticket);
}

std::uint64_t PluginProjectAudioProcessor::requestPianoType (int pianoType)
{
    if (pianoType < 0 || pianoType > 2 || synth == nullptr || pianoLoader == nullptr)
        return 0;

    // A rebuild on a thread that may wait has the new engine to itself and loads into it at once, as the host
    // expects of switching the plug-in on; a rebuild on a rendering thread (the audio thread switching the
    // plug-in on) never reads a file and leaves the load to the loader.
    if (rebuildThreadId.load() == std::this_thread::get_id() && callerMayBlock())
    {
        loadPianoTypeInto (*synth, pianoType);
        return 0;
    }

    return requestLoad (pianoType);
}

std::uint64_t PluginProjectAudioProcessor::requestLoad (int pianoType)
{
    // The model in place with no other load asked for needs nothing: a recall re-applying the model it has,
    // or the value a host's thread loaded before the listeners heard of it. A pending no-op would only keep
    // the instrument looking busy.
    if (pianoType == currentPianoType.load() && ! pianoLoader->isBusy())
        return 0;
    return pianoLoader->request (pianoType);
}

void PluginProjectAudioProcessor::loadPianoTypeInto (CSynth& target, int pianoType)
{
    const auto path = userDataFolder + dataFileNames[pianoType];
    const bool present = juce::File (path).existsAsFile();
    {
        const std::lock_guard<std::mutex> handOver (loaderHandOverMutex);
        if (&target != synth.get())
            return; // replaced by a rebuild meanwhile, which asks for its own load
        dataFilesPresent.store (present);
        if (! present || pianoType == currentPianoType.load())
            return;
        currentPianoType.store (pianoType);
    }

    const auto result = target.LoadInstrument (path.toStdString(), [this] (const std::string& id) {
        const int index = PluginProject::getParameterIndexFromID (juce::String (id));
        return index >= 0 ? getParameters()[index]->getValue() : 0.0f;
    }, pianoType);

    const std::lock_guard<std::mutex> handOver (loaderHandOverMutex);
    if (&target == synth.get())
    {
        const std::lock_guard<std::mutex> errorLock (loadErrorMutex);
        lastLoadError = result.ok ? juce::String() : juce::String (result.error);
    }
}

void PluginProjectAudioProcessor::releaseResources()
{
    const HostControlCall hostCall;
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
        heldMidi->clear();
        for (auto& convolver : cabinetConvolvers)
            if (convolver != nullptr)
                convolver->clearHistory();
        if (pingPongDelay != nullptr)
            pingPongDelay->Clear();
        if (reverb != nullptr)
            reverb->Clear();
    });
}
