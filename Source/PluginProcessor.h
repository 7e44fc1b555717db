#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "HeldMidiQueue.h"
#include "WLF_Player.h"
#include "PianoLoaderThread.h"
#include "PluginParameters.h"
#include "ZanLockedFile.h"

#include <atomic>
#include <array>
#include <chrono>
#include <mutex>
#include <thread>

class ZanVelocityCurveEditor;
class ZanSubPresets;
class ZanNotificationSystem;
class ZanDataInstaller;
class GlobalOptionsFile;
class CSynth;
class CPingPongDelay;
class FX_Reverb;
class OutputGain;
class CMutingSystem;
class MonoSemiParametricEQ;
class TremoloUnit;
class CPhaser;
class CZanSimpleChorus;
class SoftLimiter;
namespace fftconvolver
{
class FFTConvolver;
}
class ZanProgramManager;
class ProgramBankSnapshot;
class ParameterMessageRelay;

/**
    The plug-in instance the host loads: owns the engine, the effect units, the programs, the options and the
    velocity curve, renders audio, maps its 35 parameters and talks to its editor through action messages.
*/
class PluginProjectAudioProcessor : public juce::AudioProcessor,
                                    public juce::ActionBroadcaster,
                                    public juce::AudioProcessorParameter::Listener,
                                    public juce::VSTCallbackHandler
{
public:
    /** Vendor-specific VST2 request (the index) that answers the most engine voices sounding at once so far:
        a test host reads it to report how busy a render was. */
    static constexpr juce::int32 voiceStatisticsRequest = 0x43765663;   // 'CvVc'
    /** Vendor-specific VST2 request that answers the piano type loaded (-1 for none), or modelLoadPending while a
        load waits or runs: a test host reads it to see that a call returned with the instrument ready. */
    static constexpr juce::int32 modelStateRequest = 0x43764d64;   // 'CvMd'
    static constexpr int modelLoadPending = -2;
    /** Vendor-specific VST2 request that answers the piano type whose tables the engine has in place, the ones
        its next note plays once the render has taken up what was handed to it (-1 for none, modelLoadPending
        while a rebuild replaces the engine): a test host compares it with what it chose. */
    static constexpr juce::int32 modelInPlaceRequest = 0x4376496e;   // 'CvIn'
    /** Vendor-specific VST2 request that copies the folder where the piano models are looked for (a full path
        ending with "/", NUL-terminated) into `ptr`, which holds `value` bytes, and answers the path's length, or 0
        when it does not fit: a host tells the user where the models go when none is installed. */
    static constexpr juce::int32 modelFolderRequest = 0x43764466;   // 'CvDf'

    PluginProjectAudioProcessor();
    ~PluginProjectAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** True when every instrument data file exists; also reads the local data-version text. */
    bool CheckDataFiles();

    /** Unpacks the downloaded archive at `tempArchivePath` into the user data folder on a thread of its own and,
        when that worked, rebuilds the engine at the current sample rate (the fallback rate before the host has
        given one), which loads the new data files. onDone receives the outcome on the message thread. False
        (nothing done) while an earlier archive is still being installed. heldArchive, when given, is the
        download's lock on the archive, kept until the archive is deleted. */
    bool InstallDataArchive (std::function<void (const juce::Result&)> onDone,
                             std::unique_ptr<ZanLockedFile> heldArchive = {});

    /** True while a downloaded archive is being unpacked or the engine rebuilt after it. */
    bool isInstallingDataArchive() const noexcept;

    /** Discards the engine and every effect unit and builds them again for a sample rate. Not real-time:
        callers exclude rendering and parameter mapping (prepareToPlay does). */
    void ResetDSP (float sampleRate);

    /** Loads the instrument data file of a piano type (0..2) into the engine, unless it is already loaded or
        missing. The load runs on the loader thread; a thread that may wait (see callerMayBlock) returns once
        it has ended, a rendering thread returns at once: the model in place plays on until the new one is taken up, and
        notes struck meanwhile wait for it. */
    void SetPianoType (int pianoType);

    /** Maps one parameter's normalised value onto the engine and the effect units. Any thread; on a thread
        that may wait it returns once a piano model it asked for has loaded. */
    void SetPararameterInternal (int index, float normalisedValue);

    /** On a thread that may wait: waits until every piano-model load asked for so far has ended. The framework
        calls the parameter listener with the parameter's listener lock held, and a host's thread that sets the
        parameter meanwhile would wait behind it, so the listener only starts the load: whoever set the
        parameter and wants the model in place calls this once the framework's call has returned (the editor,
        program recalls, the host-state restore). On a rendering thread, or with nothing asked for, returns at
        once. */
    void FinishPianoTypeChange();

    /**
        While one lives on a thread, an instance made there leaves every wait for its piano model (its
        constructor's loads) to whoever made it: the plug-in's entry point makes instances with the framework's shared state to itself, and lets go
        of it before it waits, so that a model load holds up no other thread (an editor's least of all).
    */
    class OpeningWithoutWaiting
    {
    public:
        OpeningWithoutWaiting() noexcept;
        ~OpeningWithoutWaiting();

        /** The instance made on this thread meanwhile; nullptr when none was. */
        PluginProjectAudioProcessor* getInstance() const noexcept { return instance; }

        /** Waits, as the instance's constructor would have, until the model it chose is loaded. The waits of
            anything made on this thread from then on are their own again. */
        void waitForModel();

        OpeningWithoutWaiting (const OpeningWithoutWaiting&) = delete;
        OpeningWithoutWaiting& operator= (const OpeningWithoutWaiting&) = delete;

    private:
        friend class PluginProjectAudioProcessor;
        PluginProjectAudioProcessor* instance = nullptr;
        OpeningWithoutWaiting* const previous;
        bool deferring = true;
    };

    /** Keeps the host's callback: the processor asks it which kind of thread is calling. */
    void handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback) override;

    /** The number of cabinets (amplifier types 1..5); type 0 is the amplifier switched off. */
    static constexpr int numCabinets = 5;

    /** Reads the embedded impulse response of amplifier type 1..5, resampled to sampleRate and scaled for
        the convolver; an empty buffer for type 0, an unknown type or an unreadable resource. */
    juce::AudioBuffer<float> LoadCabinetImpulse (int ampType, double sampleRate);

    /** Values the editor shows, published by the render path once per block, so no reader ever holds a
        pointer to a unit that a rebuild may replace. */
    struct DisplayValues
    {
        std::atomic<float> peakLevel { 0.0f };
        std::atomic<float> tremoloModulation { 0.0f };
        std::atomic<bool> tremoloBypassed { true };
        std::atomic<float> phaserLfo { 0.0f };
        std::atomic<bool> phaserBypassed { true };
    };
    DisplayValues displayValues;
    /** The value stored under `key` in the global options file, or `defaultValue` when none or empty is stored. */
    juce::String GetGlobalOption (const juce::String& key, const juce::String& defaultValue);

    /** Stores `value` under `key` in the global options file (saved 3 s after the last change) and applies it:
        "GlobalTuning", "MidiChannel", "ReceiveMidiPC" and "ReceiveMidiCC" take effect at once. */
    void SetGlobalOption (const juce::String& key, const juce::String& value);

    /** Makes the named velocity curve current (a built-in one, else a user curve from the velocity-curve file),
        stores its name and rebuilds the velocity table. */
    void LoadCurve (const juce::String& name);

    /** Recalls the program at `index` from the in-memory copy of the bank, on the calling thread, at once:
        neither waits nor allocates nor reads a file. The editor and the host hear of it on the message thread.
        False when the index lies outside the bank. */
    bool recallProgramFromMemory (int index) noexcept;

    /** Brings the in-memory copy of the bank up to date with the bank file now (it also follows the file by
        itself a few times a second). Message thread. */
    void refreshProgramSnapshot();

    /** True while a piano-model load waits or runs on the loader thread. */
    bool isPianoLoadPending() const noexcept;

    /** When set, called on the render thread with each answer to whether a model is on its way, as the render
        decides whether a note or pedal message plays now or waits: a test holds the render at that moment while
        another thread asks for a model. Never set outside tests. */
    static inline std::atomic<void (*) (bool modelOnItsWay)> modelQuestionObserver { nullptr };

    /** The framework's message thread as the plug-in's entry point last saw it; nullptr where no entry point keeps
        it (a program that makes processors itself). The framework's own record of it is rewritten, without an
        atomic, by the host's editor thread at every effEditIdle while other host threads ask who it is: they
        read this instead, which the entry point keeps from the calls that move the message thread. */
    static inline std::atomic<juce::Thread::ThreadID> messageThreadSeen { nullptr };

    /** How long a host call that may wait waits for a model at most: only a guard against a data file that never
        ends (a pipe, a hung network folder), far beyond any real load. Tests shorten it. */
    std::chrono::milliseconds longestModelWait { std::chrono::seconds (60) };

    //==============================================================================
    std::unique_ptr<ZanProgramManager> programManager;          ///< the program bank and its file
    std::unique_ptr<ProgramBankSnapshot> programSnapshot;       ///< the bank's values, for recalls off the message thread
    std::unique_ptr<ParameterMessageRelay> parameterMessages;   ///< notices to the editor and the host, from any thread
    std::unique_ptr<ZanVelocityCurveEditor> velocityCurveEditor;
    std::unique_ptr<ZanSubPresets> subPresets;
    std::unique_ptr<CSynth> synth;
    std::unique_ptr<CPingPongDelay> pingPongDelay;
    std::unique_ptr<FX_Reverb> reverb;
    std::unique_ptr<OutputGain> outputGain;
    std::unique_ptr<CMutingSystem> mutingSystem;
    std::unique_ptr<MonoSemiParametricEQ> equaliser;
    std::unique_ptr<TremoloUnit> tremolo;
    std::unique_ptr<CPhaser> phaser;
    /** The convolver the amplifier stage runs; one of `cabinetConvolvers`, or null while the amplifier is off. */
    std::atomic<fftconvolver::FFTConvolver*> cabinetConvolver { nullptr };
    std::unique_ptr<CZanSimpleChorus> chorus;
    std::unique_ptr<SoftLimiter> limiter;
    std::atomic<bool> cabinetLoaded { false };
    std::atomic<float> ampDrive { 0.0f };

    /** One convolver per cabinet, each holding its impulse response for the current rate and block size.
        They are built by the DSP rebuild, off the audio thread, so that switching the amplifier type at
        silence only chooses one (index = amplifier type - 1). */
    std::array<std::unique_ptr<fftconvolver::FFTConvolver>, numCabinets> cabinetConvolvers;

    juce::AudioFormatManager formatManager;
    std::atomic<bool> dataFilesPresent { false };
    std::atomic<int> currentPianoType { -1 };
    /** Why the last instrument load failed; empty after a successful one. The loader thread writes it while
        the message thread may read it, so both go through the lock. */
    juce::String getLastLoadError() const
    {
        const std::lock_guard<std::mutex> lock (loadErrorMutex);
        return lastLoadError;
    }
    mutable std::mutex loadErrorMutex;
    juce::String lastLoadError;
    juce::String tempArchivePath;
    /** How the name of every instance's temporary archive begins, in the user data folder. */
    static constexpr const char* tempArchivePrefix = "TmpDataFile-";
    juce::String localDataVersion { "1" };
    juce::String dataFolderName { "ZanCorvalaDataFiles2025/" };
    juce::StringArray dataFileNames;
    std::unique_ptr<ZanNotificationSystem> notificationSystem;
    std::unique_ptr<ZanDataInstaller> dataInstaller; ///< unpacks a downloaded archive, one at a time
    juce::String userDataFolder;
    std::unique_ptr<GlobalOptionsFile> globalOptions; ///< the global options file

    std::atomic<bool> receiveProgramChange { true };
    std::atomic<bool> receiveControlChange { true };
    std::atomic<int> midiChannel { 17 };
    std::atomic<float> tuningHz { 440.0f };
    std::atomic<int> peakSoundingVoices { 0 };   ///< most engine voices sounding at once, written by the render

    /** Answers voiceStatisticsRequest with peakSoundingVoices, modelStateRequest with the model's state and
        modelFolderRequest with the models' folder; 0 for any other request. */
    juce::pointer_sized_int handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value,
                                                           void* ptr, float opt) override;
    /** Nothing further is claimed: 0. */
    juce::pointer_sized_int handleVstPluginCanDo (juce::int32 index, juce::pointer_sized_int value,
                                                  void* ptr, float opt) override;

private:
    /** Registers a caller that touches the units; false (and nothing registered) while a rebuild runs. */
    bool tryEnterUnits() noexcept;
    void leaveUnits() noexcept;
    /** Applies parameter changes that arrived while a rebuild ran. */
    void applyDeferredParameters();
    /** Runs `work` with the units to itself, as a rebuild does: renders return silence and mappings are
        deferred meanwhile, then the deferred mappings are applied. Never called from inside a render. */
    void runWithUnitsToItself (const std::function<void()>& work);
    /** True on a thread that may wait for a model load and read files; the first row that fits decides:

        | the calling thread                                                              | may wait |
        |---------------------------------------------------------------------------------|----------|
        | is inside a render call (an offline render waits at the start of its block)     | no       |
        | the host calls it its audio or prefetch thread (2, 3), or it runs at real-time  | no       |
        |   priority (rtkit's too), and it has rendered                                   |          |
        | is inside a host call never made while rendering (HostControlCall)              | yes      |
        | is the framework's message thread                                               | yes      |
        | the host calls it its audio or prefetch thread, or it runs at real-time         | only if the host made a |
        |   priority, and it has not rendered yet                                         | HostControlCall on it before |
        | anything else: levels 0, 1 and 4 at normal priority, rendered or not            | yes      |
    */
    bool callerMayBlock() const noexcept;
    /** True on the message thread (read without the framework's lock). */
    bool isMessageThread() const noexcept;
    /** True when the calling thread runs under a real-time scheduling policy, as hosts run their audio threads. */
    static bool isRealtimeScheduled() noexcept;
    /** The host's answer to the VST2 process-level question for the calling thread; 0 without an answer. */
    int hostProcessLevel() const noexcept;
    /** Marks the calling thread as one inside a host call that is never made while rendering: it may wait for
        model loads for the scope's duration, and counts as the host's own thread from then on. */
    struct HostControlCall
    {
        HostControlCall() noexcept;
        ~HostControlCall();
    };
    /** Waits, at most longestModelWait, until the loader has carried out ticket or a later request; false when
        it did not (a load that ran out its time is not waited for again while it lasts). */
    bool awaitModelLoad (std::uint64_t ticket) const;
    /** Called when "cmb_PianoType" has a new value, before the framework tells its listeners: a host thread
        that may wait loads the chosen model here, holding no lock (see FinishPianoTypeChange). */
    void loadChosenPianoTypeBeforeListeners();
    /** Applies a parameter; returns the ticket of a piano-model load it asked for, 0 for none. */
    std::uint64_t applyParameter (int index, float normalisedValue);
    /** SetPararameterInternal without the wait: maps the value (or defers it during a rebuild) and returns the
        ticket of a model load it asked for, 0 for none. */
    std::uint64_t mapParameter (int index, float normalisedValue);
    /** Asks the loader for a model (or loads it at once inside a rebuild on the message thread); the ticket. */
    std::uint64_t requestPianoType (int pianoType);
    /** Hands a model load to the loader thread; the ticket, or 0 when the model is in place already. */
    std::uint64_t requestLoad (int pianoType);
    /** Reads the data file of pianoType into target; bookkeeping only when target is the engine in use. */
    void loadPianoTypeInto (CSynth& target, int pianoType);
    /** Sets a parameter from the render path or another thread that must not post: the value is stored, the
        mapping runs at once, and the host hears of it on the message thread. */
    void setParameterWithoutPosting (int index, float normalisedValue);
    /** Tells the editor that a parameter changed: at once on the message thread, else through the relay. */
    void postUpdateMessage (int index);
    void queueSwitchAction (int setting, float value);
    void runSwitchAction (int setting, float value);
    /** Applies the current value of a switch setting whose change found the muting queue full. */
    void catchUpSwitchSetting (int setting);
    void renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    /** Renders numSamples frames from start, in stretches that end where the muting system runs its changes. */
    void renderSegment (juce::AudioBuffer<float>& buffer, int start, int numSamples);
    /** Renders numSamples frames from start through the engine and the whole chain. */
    void renderStretch (juce::AudioBuffer<float>& buffer, int start, int numSamples);
    /** Handles one event inside the engine's render scope for it; true when it recalled a program. */
    bool handleMidiEvent (const juce::uint8* data, int numBytes, const WLF_Player::RenderScope& engine);
    /** True while a piano model asked for has not yet been taken up by the engine. Any thread. */
    bool isModelOnItsWay() const noexcept;
    /** Plays a note or pedal message, or keeps it back while the model it is to play is on its way or while the
        engine is held off. Render thread, with the engine's render scope for the event. */
    void playNoteOrPedal (const HeldMidiQueue::Message& message, const WLF_Player::RenderScope& engine);
    /** Plays what was kept back once the model is in place and the engine takes messages. Render thread, with
        the engine's render scope. */
    void playHeldMidi (const WLF_Player::RenderScope& engine);
    /** In an offline render, waits for a pending model load, unless a rebuild starts meanwhile. */
    void waitForLoadsWhenOffline();

    std::mutex rebuildMutex;                 // one rebuild at a time
    std::atomic<int> unitUsers { 0 };        // mappings and loader hand-overs inside the units right now
    std::atomic<int> renderUsers { 0 };      // renders inside the units right now
    std::atomic<bool> rebuilding { false };
    std::atomic<std::uint64_t> deferredParameters { 0 };
    std::atomic<bool> tuningDeferred { false }; // a retune arrived while the units were taken
    std::atomic<std::thread::id> rebuildThreadId {}; // the thread inside a rebuild, if any
    std::atomic<std::thread::id> midiRecallThread {}; // the thread recalling a program for a MIDI program change
    std::atomic<std::thread::id> hostEchoThread {};   // the message thread while it tells the host of a change
    int pianoTypeIndex = -1;                          // the index of "cmb_PianoType"
    std::unique_ptr<PianoLoaderThread> pianoLoader;   // every load outside a rebuild on the message thread
    // Notes and pedal that came while a model was on its way: the render thread's, or a rebuild's.
    std::unique_ptr<HeldMidiQueue> heldMidi = std::make_unique<HeldMidiQueue>();

    // A rebuild replaces the engine without waiting for a load that the loader thread is making into the old
    // one: the old engine is then handed over here, and the loader deletes it when its load ends.
    std::mutex loaderHandOverMutex;
    CSynth* loaderTarget = nullptr;
    std::unique_ptr<CSynth> retiredSynth;

    std::function<VstHostCallbackType> hostCallback;   // set once, before the host gets the plug-in

    // What the calling thread is doing or has done, for callerMayBlock.
    __attribute__ ((tls_model ("initial-exec"))) static thread_local int rendersOnThisThread;         // renders in progress
    __attribute__ ((tls_model ("initial-exec"))) static thread_local bool renderedOnThisThread;       // ever rendered
    __attribute__ ((tls_model ("initial-exec"))) static thread_local int hostControlCallsInProgress;  // HostControlCall scopes open now
    __attribute__ ((tls_model ("initial-exec"))) static thread_local bool madeHostControlCalls;       // ever opened one
    static thread_local OpeningWithoutWaiting* openingWithoutWaiting; // the innermost on this thread, if any

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProjectAudioProcessor)
};
