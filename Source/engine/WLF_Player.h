#pragma once

#include "CLfoGen.h"
#include "CPianoHarp.h"
#include "WLF_InstrumentData.h"
#include "WLF_SharedInstruments.h"
#include "WLF_Voice.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/** The engine proper: the loaded instrument (header, key zones, sample records and frames), a fixed pool of
    192 voices, the key and damper-pedal state, the controller inputs, the two LFOs and the sympathetic-string
    bank. Short MIDI messages become voice starts, cuts and releases; RenderFrame produces one output frame
    into 32 stereo buses.

    Threads. The render thread is whichever thread calls ProcessMidi and RenderFrame (the host's audio
    thread); the MIDI and pedal handlers, PlayVoice and AllSoundsOff belong to it too, or to a caller that
    knows nothing renders. Both entry points register themselves while they run and do nothing unless
    `ready` is 1 (or new tables wait to be taken up) and RunWhileRenderStopped is not holding them off.

    A new instrument never stops the render: WLF_InstrumentLoader builds its tables apart and hands them over
    (HandOverTables). While voices sound, the render takes them up at the start of its next call: the
    sounding voices fade out over a few milliseconds on the tables they started with, which are kept until the
    last of them has ended, and the next note already plays the new instrument. With nothing sounding the
    loader puts them in place itself, holding the render off for that moment. Whatever the timing, the tables
    handed over last are the ones that end in place: a newer change replaces tables still waiting, and voices
    faded out by several changes in a row each keep the tables they started with until they have ended. The
    damper keeps its state through a change. setUserParameter
    may be called from any thread: the request is stored and applied at once when nothing can be rendering,
    otherwise by the render thread at the start of its next call, so that every field the render reads is
    written by one thread at a time. SetTuning writes only values that are atomic or that the render never
    touches, so it applies at once on any thread.
*/
class WLF_Player
{
public:
    /** Voices in the pool. */
    static constexpr int maxVoices = 192;

    /** Output buses that RenderFrame writes into (left, right each). */
    static constexpr int numOutputBuses = 32;

    /** MIDI keys. */
    static constexpr int numKeys = 128;

    /** Round-robin groups a sample record may name (1 .. numRoundRobinGroups - 1). */
    static constexpr int numRoundRobinGroups = 4096;

    /** Sources a modulation routing slot may name: none, wheel, pressure, expression, LFO 1, LFO 2. */
    static constexpr int numModulationSources = 6;

    /** Control ticks per second. */
    static constexpr float defaultControlRate = 500.0f;

    /** Release times of a cut (same note, voice mode, exclusive group) and of a steal. */
    static constexpr float cutReleaseSeconds = 0.05f;
    static constexpr float stealReleaseSeconds = 0.005f;

    /** Release of the fade that ends the voices still sounding when another instrument is taken up: an
        almost even fall, silent within twice this time. */
    static constexpr float modelChangeFadeSeconds = 0.005f;

    /** Trigger types of sample records and voices. */
    enum TriggerType : int32_t
    {
        triggerAttack = 0,
        triggerRelease = 1,
        triggerPedalDown = 2,
        triggerPedalUp = 3
    };

    /** Voice modes (header word 109). */
    enum VoiceMode : int32_t
    {
        voicePoly = 0,
        voicePolySameNoteCut = 1,
        voiceMono = 2,
        voiceMonoLegato = 3
    };

    /** Damper modes (header word 110); other values ignore controller 64. */
    enum DamperMode : int32_t
    {
        damperSwitch = 0,
        damperContinuous = 2
    };

    /** The clock the continuous damper measures pedal strokes with. */
    using Clock = std::chrono::steady_clock;

    /** A function returning the current time; tests replace it to play pedal strokes of a known speed. */
    using ClockFunction = Clock::time_point (*)();

    /** One bus: left and right. */
    using OutputBus = float[2];

    /** Builds the player for an output sample rate in its initial state: 192 free voices, both LFOs with
        their tables, the string bank, the pedal-noise zone and the oscillator placeholder record, no
        instrument, not ready, tuned to 440 Hz. instrumentId is the identifier every data file must carry
        (0 accepts any).
    */
    WLF_Player (float sampleRate, int32_t instrumentId);

    /** Frees voices, tables and strings. Nothing may render while it runs. */
    ~WLF_Player();

    //==============================================================================
    /** Handles one three-byte short message (note on/off, controllers 1, 11 and 64, channel pressure,
        pitch bend). length is not read. Render thread.
    */
    void ProcessMidi (const unsigned char* message, int length);

    /** Key down. Render thread. */
    void NoteOn (int note, int velocity);

    /** Key up; velocity 128 or more is a direct release-sample velocity (velocity - 128). Render thread. */
    void NoteOff (int note, int velocity);

    /** Applies a change of `damperDown` (already set by the caller); velocity scales the pedal noise. */
    void Damper (int velocity);

    /** Half pedal: lengthens the release of every sample zone towards 4 s by depth 0..1. */
    void SetContinuousDamper (float depth);

    /** Starts whatever the instrument has for (note, velocity, trigger); note -1 with triggers 2 and 3. */
    void PlayVoice (int note, int velocity, int trigger);

    /** Silences everything at once, forgets keys and round-robin positions; `ready` then says whether the
        instrument has anything playable. Render thread, or while nothing renders.
    */
    void AllSoundsOff();

    /** Renders one output frame, adding each sounding voice into the bus its zone names. The buses must be
        zeroed by the caller. Does nothing unless `ready` is 1 and the render is not held off. Render thread.
    */
    void RenderFrame (OutputBus* buses);

    /** Renders numFrames frames at once, with exactly the result of as many RenderFrame calls for the left
        channels of buses 0 .. numBuses - 1: busLeft[b][i] gains what RenderFrame would add to bus b's left
        channel in frame i (right channels and other buses are dropped). Each voice runs on its own from one
        control tick to the next, which keeps its state at hand. The arrays must be zeroed by the caller.
        Does nothing unless `ready` is 1 and the render is not held off. Render thread.
    */
    void RenderBlock (float* const* busLeft, int numBuses, int numFrames);

    /** Retunes the string bank's frequency table and every voice's tuning ratio to A4 = hz, at once (a
        voice takes the ratio at its next note, whatever it plays: samples, strings or oscillators). Any
        thread; concurrent calls are serialised.
    */
    void SetTuning (float hz);

    /** Sets user-parameter entry index (0..7) to the control value (0..1), scaled around the value the
        data file gave. The bool has no effect. Any thread (see the class comment).
    */
    void setUserParameter (int index, float value, bool);

    /** Sets one field of zone by its name; unknown names and zones outside the list change nothing.
        Only for a caller that has the engine to itself (the loader).
    */
    void AlterZoneParameter (int zone, const std::string& name, double value);

    /** As setUserParameter, for the engine parameters of CSynth: the change is dropped when, at the moment
        it applies, no samples are loaded (the next load applies the current value). Any thread.
    */
    void RequestEngineParameter (int index, float value);

    /** Applies user-parameter requests that were stored for the render thread. Render thread, or while
        nothing renders.
    */
    void ApplyPendingChanges();

    /** Marks the calling thread as rendering for the lifetime of the scope: the loader waits for the
        scope to end before it touches a table, and user-parameter changes made on this thread inside the
        scope apply at once. A render path may hold one around the engine part of each block; RenderFrame
        and ProcessMidi also register themselves for each call.
    */
    class RenderScope
    {
    public:
        /** Enters the player's render when it is ready; otherwise the scope stays outside (see entered). */
        explicit RenderScope (WLF_Player& player) noexcept;
        /** Leaves it. */
        ~RenderScope();
        RenderScope (const RenderScope&) = delete;
        RenderScope& operator= (const RenderScope&) = delete;

        /** True when the player was ready and the scope is inside its render: only then may the caller
            touch the player's tables (RenderFrame). */
        bool entered() const noexcept { return isInside; }

        /** True when the scope stayed outside because another thread held the render off at that moment (a load
            putting its tables in place, work run while the render is stopped): the player takes messages again
            once the hold ends. False when it entered, or when nothing playable is loaded. */
        bool heldOff() const noexcept { return wasHeldOff; }

    private:
        WLF_Player& owner;
        const WLF_Player* previous;
        bool isInside = false;
        bool wasHeldOff = false;
    };

    /** Runs work that belongs to the render thread (for example NoteOff for every key and AllSoundsOff
        when the host stops) from another thread: the render is held off for the duration, as a load does,
        together with the changes the work leaves pending, whatever the work does to `ready`. Refused (false)
        on a thread that is rendering this player.
    */
    bool RunWhileRenderStopped (const std::function<void()>& work);

    /** True when the calling thread is inside a render of this player. */
    bool isRenderingOnThisThread() const noexcept;

    //==============================================================================
    /** Header word as an integer; 0 when no header is loaded. */
    int32_t getHeaderInt (int word) const noexcept;

    /** Header word as a float; 0 when no header is loaded. */
    float getHeaderFloat (int word) const noexcept;

    /** Zones in use (0 when none). */
    int getZoneCount() const noexcept { return zones != nullptr ? static_cast<int> (zones->size()) : 0; }

    /** The loaded frames, one entry per sample record; empty when no instrument is loaded. */
    const std::vector<WLF::StereoSampleStruct>& stereoSamples() const noexcept;

    /** Sample records in use (0 when none). */
    int getSampleCount() const noexcept { return samples != nullptr ? static_cast<int> (samples->size()) : 0; }

    /** The clock the continuous damper reads; tests may replace it. */
    ClockFunction clock = &Clock::now;

    //==============================================================================
    std::atomic<uint8_t> ready { 0 };                  /**< 1 when something playable is loaded */
    std::string dataFilePath;                          /**< path of the loaded data file */
    std::shared_ptr<const WLF::DecodedInstrument> instrument;  /**< the loaded instrument, shared read-only */
    float resonanceAmount = 0.5f;                      /**< raw value of the resonance user parameter */
    float pedalNoiseLevel = 0.5f;                      /**< multiplier of pedal-noise velocities */
    float pressureSmoothing = 0.5f;                    /**< raw value of the pressure smoothing user parameter */
    int32_t loadMode = 0;                              /**< every sample wholly in memory */
    int32_t instrumentId;                              /**< identifier a data file must carry when > 0 */
    float sampleRate;                                  /**< output sample rate */
    float controlRate = defaultControlRate;            /**< control ticks per second */
    float preloadSeconds = 0.0f;                       /**< unused: samples are held whole */
    bool diskCacheWarmUp = false;                      /**< the disk-cache warm-up is never started */
    int32_t samplesPerTick;                            /**< samples per control tick */
    int32_t peakSoundingVoices = 0;                    /**< most voices sounding in one frame so far (render thread) */
    int32_t controlCounter = 0;                        /**< samples since the last control tick */
    int32_t voiceCount = maxVoices;                    /**< voices in the pool */
    int32_t monoNote = -1;                             /**< sounding note of the mono voice modes */
    int32_t monoVelocity = 0;                          /**< last note-on velocity in the mono voice modes */
    CLfoGen lfo1, lfo2;                                /**< engine LFOs */
    std::unique_ptr<CPianoHarp> harp;                  /**< sympathetic-string bank */
    float pressureCutoffScale;                         /**< scales the pressure smoother's coefficient */
    float pressureSmoother[3];                         /**< (a, 1 - a, a) of the pressure smoother */
    float smoothedPressure = 0.0f;                     /**< channel pressure after smoothing */
    float glideRatio = 1.0f;                           /**< pitch factor that decays to 1 while a glide runs */
    float glideCoefficient = 0.0f;                     /**< per-tick glide coefficient */
    float bendUpRange = 0.0f, bendDownRange = 0.0f;    /**< pitch-bend ranges in octaves */
    float pitchBend = 0.0f;                            /**< last bend position, -0.5 .. +0.5 */
    bool damperDown = false;                           /**< damper pedal state of the engine */
    bool damperTarget = false;                         /**< state asked for by the last controller 64 value */
    Clock::time_point pressTimerStart {};              /**< continuous pedal: value first reached 49 or more */
    bool pressTimerRunning = false;
    Clock::time_point releaseTimerStart {};            /**< continuous pedal: value first fell below 49 */
    bool releaseTimerRunning = false;
    float modWheel = 0.0f, channelPressure = 0.0f, expression = 0.0f;   /**< controller inputs, scaled */
    float lfo1Out = 0.0f, lfo2Out = 0.0f;              /**< LFO outputs of the last control tick */
    bool keyDown[numKeys] {};                          /**< keys held */
    std::vector<std::unique_ptr<WLF_Voice>> voices;    /**< the voice pool */
    std::vector<WLF_Voice*> laneVoices;                /**< block render: the sine bodies run side by side, in voice order */
    std::vector<int32_t> laneOfVoice;                  /**< block render: each voice's place in `laneVoices`; -1 if it runs alone */
    std::vector<int32_t> laneFrames;                   /**< block render: frames each of `laneVoices` sounded */
    std::vector<float> laneOutput;                     /**< block render: their outputs, WLF_VoiceLanes' layout per group of lanes */
    int32_t voiceOfKey[numKeys];                       /**< voice last started for each key; -1 none */
    int32_t lastStolen = maxVoices - 1;                /**< voice cut at the last steal */
    int32_t roundRobinCounters[numRoundRobinGroups];   /**< per group: list position of the last chosen sample */
    WLF::HeaderStruct* header = nullptr;               /**< header block in use; none before a load */
    std::vector<WLF::KeyZoneStruct>* zones = nullptr;  /**< key zones in use */
    std::vector<WLF::SingleSampleStruct>* samples = nullptr;   /**< sample records in use */
    WLF::HeaderStruct headerBlock;                     /**< the header in use */
    WLF::HeaderStruct loadedHeader;                    /**< the header as loaded */
    std::vector<WLF::KeyZoneStruct> zoneStorage;       /**< zones in use */
    std::vector<WLF::KeyZoneStruct> loadedZones;       /**< zones as loaded */
    std::vector<WLF::SingleSampleStruct> sampleStorage;   /**< sample records */
    std::unique_ptr<WLF::KeyZoneStruct> pedalZone;     /**< zone through which pedal-noise samples play */
    WLF::SingleSampleStruct synthSample;               /**< placeholder record for oscillator-zone voices */
    float instrumentLevelGain = 1.0f;                  /**< header word 108 as a gain; kept, not applied */

    //==============================================================================
    // Hand-over between the loader, other threads and the render thread.

    /** Renders (RenderFrame, ProcessMidi, RenderScope) currently inside the engine. */
    std::atomic<int> renderersInside { 0 };

    /** True while RunWhileRenderStopped holds the render off. Apart from `ready`, which says whether anything
        playable is loaded and which the held-off work may set itself (AllSoundsOff does).
    */
    std::atomic<bool> renderHeldOff { false };

    /** Held by a load for its whole run, and briefly by other threads applying a change while the engine
        is not ready; serialises loads.
    */
    std::mutex tableMutex;

    /** The tables of one instrument, built off the render thread by a load and handed over with
        HandOverTables; once taken up, the same object keeps the tables they replaced until no voice reads them.
    */
    struct InstrumentTables
    {
        bool ok = false;                                    ///< an instrument was loaded; false leaves the player empty
        WLF::HeaderStruct header;                           ///< the header as loaded
        std::vector<WLF::KeyZoneStruct> zones;              ///< the zones to play (altered by finish)
        std::vector<WLF::KeyZoneStruct> loadedZones;        ///< the zones as loaded
        std::vector<WLF::SingleSampleStruct> samples;       ///< the sample records
        std::shared_ptr<const WLF::DecodedInstrument> instrument;   ///< the frames, shared read-only
        std::string dataFilePath;                           ///< the data file; empty when nothing was loaded
        std::vector<WLF::KeyZoneStruct*> zoneList;          ///< PlayVoice's lists, with room for this instrument
        std::vector<const WLF::SingleSampleStruct*> sampleList;
        /** Work done once the tables are in place, on whichever thread puts them there (the render thread
            included): it must neither allocate nor wait. */
        std::function<void (WLF_Player&)> finish;

        // The player's bookkeeping.
        std::uint64_t serial = 0;                 ///< which change these tables answer (see HoldUserParameterChanges)
        std::uint32_t fadeGeneration = 0;         ///< once replaced: the voices fading out on them carry this
        InstrumentTables* next = nullptr;         ///< the list of replaced tables it is on
    };

    /** From now until the tables of this change or a later one are in place, user-parameter changes wait for
        them instead of reaching the tables in use: a loader that reads the values its finish applies calls this
        first, so that no change made meanwhile is lost, and must then hand tables over. BeginTableChange does
        it too. Any thread.
    */
    void HoldUserParameterChanges() noexcept { heldSerial.fetch_add (1, std::memory_order_seq_cst); }

    /** The loader's first step, with tableMutex held: empty tables to fill, which belong to the loader until it
        hands them over. It also lets go of tables replaced earlier that no voice reads any more. Never waits
        for a render to come.
    */
    std::unique_ptr<InstrumentTables> BeginTableChange();

    /** The loader's last step, with tableMutex held. With nothing sounding the tables go in place at once (the
        render is held off for that moment, and `ready` then says whether they hold an instrument). Otherwise
        the render takes them up at the start of its next call; tables handed over earlier that no render has
        taken up yet are dropped unused, so that the last change made is always the one that plays. Never
        waits for a render to come.
    */
    void HandOverTables (std::unique_ptr<InstrumentTables> tables);

    /** True while tables handed over wait for the render to take them up. Any thread. */
    bool hasTablesToTakeUp() const noexcept;

    /** Lets go of replaced tables that no voice reads any more; never the render thread (it frees them).
        The loader does this at each change; a caller that wants the memory back sooner may call it too.
    */
    void DeleteDiscardedTables() noexcept;

    /** The user-parameter change itself, for a caller that has the engine to itself. */
    void ApplyUserParameterNow (int index, float value);

    /** The retuning itself, for a caller that has the engine to itself. */
    void ApplyTuningNow (float hz);

    WLF_Player (const WLF_Player&) = delete;
    WLF_Player& operator= (const WLF_Player&) = delete;

private:
    // ln (100): a glide's pitch ratio falls to a hundredth of its distance in the portamento time.
    static constexpr double portamentoLn = 4.6051702;

    // Start sizes of PlayVoice's lists before an instrument tells the largest size it can need.
    static constexpr size_t initialZoneListSize = 4;
    static constexpr size_t initialSampleListSize = 8;

    std::vector<WLF::KeyZoneStruct*> zoneList;         // PlayVoice's zones for one request
    std::vector<const WLF::SingleSampleStruct*> sampleList;   // PlayVoice's samples for one request

    std::atomic<float> requestedUserValues[WLF::userParameterCount];
    std::mutex tuningMutex;
    std::atomic<uint32_t> pendingChanges { 0 };
    std::atomic<uint32_t> sampleGatedChanges { 0 };

    void requestChange (int bit, bool needsSamples);
    void applyPendingNow();
    /** Something to play or to take up, and nobody holds the render off (heldOff: a hold kept it out). */
    bool renderMayEnter (bool& heldOff) const noexcept;
    bool enterRender() noexcept;
    void leaveRender() noexcept;

    // The hand-over of new tables (WLF_PlayerTables.cpp). Ownership moves with atomic exchanges, so each
    // object has one owner at any moment: the loader while it fills them; `handedOverTables` until the render
    // takes them or a newer change replaces them (the loader then deletes them); the render's list of replaced
    // tables while voices fade out on them; `discardedTables` until a thread other than the render deletes them.
    std::atomic<InstrumentTables*> handedOverTables { nullptr };
    std::atomic<InstrumentTables*> discardedTables { nullptr };   // a stack: pushed by the render, emptied whole
    InstrumentTables* replacedTables = nullptr;   // render thread (or with the render held off) only
    std::uint32_t lastFadeGeneration = 0;
    std::atomic<std::uint64_t> heldSerial { 0 };       // changes begun (HoldUserParameterChanges)
    std::atomic<std::uint64_t> installedSerial { 0 };  // the latest change whose tables are in place
    std::atomic<int> activeVoices { 0 };         // voices sounding after the last render call: a hint only,
                                                 // the loader counts again with the render held off

    /** Render thread, inside a render: takes up tables handed over and lets go of replaced ones. */
    void takeUpTables() noexcept;
    /** Puts tables in place, swapping the ones in use into `tables`; fade: sounding voices fade out on them and
        are marked with the generation given. Returns how many voices fade. */
    int installTables (InstrumentTables& tables, bool fade, std::uint32_t generation) noexcept;
    /** Moves replaced tables that no fading voice reads any more to the discarded ones (render thread, or with
        the render held off). */
    void releaseRetiredTables() noexcept;
    /** Puts tables on the discarded stack, for a thread other than the render to delete. */
    void discardTables (InstrumentTables* tables) noexcept;
    /** True while user-parameter changes wait for tables on their way. */
    bool userParameterChangesHeld() const noexcept;
    /** Holds the render off until no render is inside (the caller holds tableMutex); releaseRender ends it. */
    void holdRender() noexcept;
    void releaseRender() noexcept;
    void FadeOutVoice (WLF_Voice& voice, std::uint32_t generation) noexcept;
    int countActiveVoices() const noexcept;
    int countFadingVoices() const noexcept;

    int32_t getVoiceMode() const noexcept;
    int32_t getResonanceMode() const noexcept;
    int ChooseVoice();
    void ReleaseVoice (WLF_Voice& voice) noexcept;
    void FastRelease (WLF_Voice& voice, float seconds) noexcept;
    void StartVoice (int voiceIndex, int note, int velocity, WLF::KeyZoneStruct* zone,
                     const WLF::SingleSampleStruct* sample, const WLF::StereoSampleStruct* frames);
    void ControlTick();
    void renderVoices (float* const* busLeft, int numBuses, int offset, int numFrames) noexcept;
    void HandleContinuousDamper (int value);
};
