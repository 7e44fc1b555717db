#pragma once

#include "OnePoleHighPass.h"
#include "SettingGlide.h"
#include "WLF_InstrumentLoader.h"
#include "WLF_Player.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

/** The engine wrapper the processor owns: the player, the flags the render path consults, the level of the
    engine's body bus and the high-pass on the engine's mono mix. Nine processor parameters reach the engine
    through SetParameter; two act on the wrapper, seven on whatever the loaded instrument binds to them.

    Loading an instrument: the processor's piano-type change is a thin wrapper around LoadInstrument. The
    wrapper (a processor member, not part of the engine) does, in this order:
    1. return for a piano type outside 0..2 or when there is no engine;
    2. path = user data folder (ending with "/") + the type's data-file name, the data-file folder
       "ZanCorvalaDataFiles2025/" followed by "ZanCorvala2025_Type1.bin", "ZanCorvala2025_Type2.bin" or
       "ZanCorvala2025_Type5.bin" for types 0, 1 and 2; note whether that path names an existing file (not a
       folder) as the data-files-present flag;
    3. return when the file is missing or the type is the current one; else make the type current;
    4. call LoadInstrument with the path and a function giving the current 0..1 value of a parameter ID,
       never on the host's audio thread: a load asked for there (a program change that changes the model) is
       handed to another thread, and LoadInstrument refuses to run on a thread that is rendering.
    A failed load leaves the engine silent (`ready` 0) and is reported in the result, so the editor's
    data-file check can offer the download again.
*/
class CSynth
{
public:
    /** IDs of the seven engine parameters, in the order the loader re-applies them. */
    static const std::array<const char*, 7> engineParameterIds;

    /** Gives the current 0..1 value of a parameter by its ID. */
    using ParameterValueFunction = std::function<float (const std::string& id)>;

    /** Builds the wrapper and its player for an output sample rate: not loading, sustain off, body level 1,
        output high-pass at 100 Hz. instrumentId is what every data file must carry (0 accepts any).
    */
    CSynth (float sampleRate, int32_t instrumentId);

    /** Applies one parameter's 0..1 value: the two body controls act here, the seven engine parameters on
        the instrument's user-parameter entries (only while samples are loaded); other IDs change nothing.
        Any thread.
    */
    void SetParameter (const std::string& id, float value);

    /** Loads the instrument data file at path (see the class comment); `loading` is true while it runs. The
        instrument in use plays on meanwhile and the damper keeps its state through the change. currentValue
        gives the seven engine parameters' current values, re-applied as the instrument goes in place; the
        first three zones get the stretched key tracking. modelTag names the model: `modelInPlace` takes it
        when these tables go in place (-1 when the load failed). Loads are serialised; safe while another
        thread renders.
    */
    WLF_LoadResult LoadInstrument (const std::string& path, const ParameterValueFunction& currentValue, int modelTag = -1);

    /** Runs the engine's mono mix through the output high-pass, taking up a corner change made on another
        thread. Render thread.
    */
    float ProcessOutputHighPass (float mono) noexcept;

    /** Key tracking the loader gives the first three zones: slightly stretched octaves. */
    static constexpr double stretchedKeyTrack = 1.005;

    /** Zones that get the stretched key tracking after a load. */
    static constexpr int stretchedZoneCount = 3;

    std::unique_ptr<WLF_Player> player;             /**< the engine */
    std::atomic<bool> loading { false };            /**< a data file is being read */
    std::atomic<bool> sustain { false };            /**< damper as last passed to the engine */
    std::atomic<int> modelInPlace { -1 };           /**< tag of the model whose tables the engine has in place */
    SettingGlide bodyLevel;                         /**< gain of engine bus 1 in the mono mix; the render takes
                                                         it sample by sample (next), gliding to a new setting */
    std::unique_ptr<OnePoleHighPass> outputHighPass;   /**< high-pass on the engine's mono mix */

    CSynth (const CSynth&) = delete;
    CSynth& operator= (const CSynth&) = delete;

private:
    float sampleRate;
    std::atomic<float> highPassCoefficient;
    std::mutex loadMutex;

    /** Finds an engine parameter's user-parameter entry and control value; false for other IDs. */
    static bool MapEngineParameter (const std::string& id, float value, int& entry, float& control) noexcept;
};
