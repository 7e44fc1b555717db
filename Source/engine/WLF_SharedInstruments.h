#pragma once

#include "WLF_InstrumentData.h"
#include "WLF_InstrumentLoader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace WLF
{
    /** One instrument data file as decoded: the header, the zones and sample records as loaded and every
        sample's frames. Never changed once built, so any number of players may play it at once; each player
        keeps copies of the header and zones, which it alters. */
    struct DecodedInstrument
    {
        WLF_FileImage file;                         ///< what it was decoded from, to tell a newer file
        HeaderStruct header;
        std::vector<KeyZoneStruct> zones;
        std::vector<SingleSampleStruct> samples;    ///< with their stereo index and unique id set
        std::unique_ptr<FrameArena> frameArena;     ///< holds the frames: declared first, so it goes last
        std::unique_ptr<FrameArena> stagingArena;   ///< holds the staging buffers
        std::vector<StereoSampleStruct> frames;     ///< one per sample record
    };
}

/**
    The instruments this process has decoded, shared by its players: a piano model is decoded once, and a
    player that loads it again, or another instance that loads it, takes the same read-only copy.

    A copy is served only for a file whose bytes are exactly those it was decoded from: the file is read in
    full on every acquire and compared, so a newer file under the same name (a finished download) is always
    decoded anew, and then replaces the older copy here. A copy stays alive as long as a player holds it, so
    one still playing is never freed under it; the copies held here are dropped when the process's last player
    is destroyed (ReleaseAll).

    Acquires of one file that arrive while its decode is under way (a program change sent to several instances
    at once) wait for that decode and take its outcome, the copy or the reason it failed, as long as the file
    still holds the bytes it decoded; a failure is not remembered, so the next acquire tries again.

    Threads: any thread but a rendering one (it reads files, allocates and may wait for another's decode);
    acquires may run at the same time. No file is read and nothing is decoded under the store's lock.
*/
class WLF_SharedInstruments
{
public:
    /** What Acquire answers: the instrument, or null and the reason. */
    struct Result
    {
        std::shared_ptr<const WLF::DecodedInstrument> instrument;
        std::string error;
    };

    /** The decoded instrument of the data file at path, which must carry instrumentId when that is > 0. */
    static Result Acquire (const std::string& path, std::int32_t instrumentId);

    /** Reads and decodes the data file at path with the checks and reasons of Acquire, but neither takes nor
        keeps a copy held here: for checking a file that no player will play from where it lies (a download
        before it is moved into place). The copy goes with the Result. */
    static Result DecodeUnshared (const std::string& path, std::int32_t instrumentId);

    /** Forgets every copy held here; players keep the ones they hold. */
    static void ReleaseAll();

    /** Copies held here right now. */
    static int heldCount();

    /** Bookkeeping of the players alive: the copies held here go with the last one. */
    static void PlayerCreated() noexcept;
    static void PlayerDestroyed();

    /** Where an acquire that does not find a copy goes: it decodes the file itself (called once the file is
        read, before the decode), or it waits for the decode of the same file under way (called before it
        waits). */
    enum class Step
    {
        decoding,
        joining
    };

    /** Lets a test see each Step as it is taken, on the acquiring thread and outside the store's lock, and
        hold a decode there until the acquires it waits for have arrived; an empty function for none. */
    static void SetStepObserver (std::function<void (Step)> observer);
};
