#pragma once

#include "WLF_InstrumentData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class WLF_Player;

namespace WLF
{
    struct DecodedInstrument;
}

/** A whole data file in memory, in one block of its own (see WLF::FrameArena), as the loader reads it. */
class WLF_FileImage
{
public:
    /** Reads the whole file at path; false and the reason when it cannot be opened or read, or is larger than
        any instrument could be. */
    bool Read (const std::string& path, std::string& error);

    const std::uint8_t* data() const noexcept { return block != nullptr ? block->data() : nullptr; }
    std::size_t size() const noexcept { return bytes; }

private:
    std::unique_ptr<WLF::FrameArena> block;
    std::size_t bytes = 0;
};

/** Outcome of loading an instrument data file: ok, or the reason it failed. */
struct WLF_LoadResult
{
    bool ok = false;        ///< true when the instrument is loaded and the player is ready
    std::string error;      ///< why the load failed; empty on success
};

/** Reads an instrument data file into a WLF_Player.

    Data files come from the network and carry no checksum, so nothing in them is trusted: every count,
    offset and frame range is checked against the file's size, and every field the engine later uses as an
    index, a divisor or a loop bound is checked against its range, before any table is replaced. A file
    that fails leaves the player with no instrument and, once the voices that were sounding have faded out,
    `ready` at 0; memory taken never exceeds what the file's own size justifies (sample frames of all records
    together cannot exceed the file).

    The decoded instrument is shared: a load takes the copy of the file that this process already holds when
    the file's bytes are the same (WLF_SharedInstruments), and the player keeps its own copies of the header
    and zones only, which it alters.

    Threads: a load may run on any thread except one that is rendering the same player (that is refused). It
    builds the new tables apart while the old instrument plays on and hands them to the player
    (WLF_Player::HandOverTables): with nothing sounding they are in place when Load returns, else the render
    takes them up at its next call and fades the sounding voices out. A load never waits for a render to
    come. Loads of one player are serialised.
*/
class WLF_InstrumentLoader
{
public:
    /** Work done on the player as the new tables go in place (re-applying the engine parameters, the zones'
        key tracking), whether or not the load succeeded. It may run on the render thread, at the start of its
        next call: it must neither allocate nor wait.
    */
    using FinishFunction = std::function<void (WLF_Player&)>;

    /** Loads the data file at path into player (see the class notes); finish runs as the tables go in place.
    */
    static WLF_LoadResult Load (WLF_Player& player, const std::string& path, const FinishFunction& finish);

    /** Decodes a data file read whole into out, checking everything as described above; each sample record
        takes the next process-wide unique sample id.
    */
    static WLF_LoadResult Decode (const WLF_FileImage& file, std::int32_t instrumentId,
                                  WLF::DecodedInstrument& out);
};
