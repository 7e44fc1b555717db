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
    that fails leaves the player with no instrument and `ready` at 0; memory taken never exceeds what the
    file's own size justifies (sample frames of all records together cannot exceed the file).

    The decoded instrument is shared: a load takes the copy of the file that this process already holds when
    the file's bytes are the same (WLF_SharedInstruments), and the player keeps its own copies of the header
    and zones only, which it alters.

    Threads: a load may run on any thread except one that is rendering the same player (that is refused,
    since the load would wait for itself). It stops the render first (`ready` = 0, then waits until no
    render is inside the player), frees every voice and clears its pointers, and only then replaces the
    tables. Loads of one player are serialised.
*/
class WLF_InstrumentLoader
{
public:
    /** Work done with the engine to itself after the tables are in place and before the player is
        published as ready (re-applying the engine parameters, the zones' key tracking).
    */
    using FinishFunction = std::function<void (WLF_Player&)>;

    /** Loads the data file at path into player. finish runs after the tables are built, whether or not
        the load succeeded, while nothing renders.
    */
    static WLF_LoadResult Load (WLF_Player& player, const std::string& path, const FinishFunction& finish);

    /** Decodes a data file read whole into out, checking everything as described above; each sample record
        takes the next process-wide unique sample id.
    */
    static WLF_LoadResult Decode (const WLF_FileImage& file, std::int32_t instrumentId,
                                  WLF::DecodedInstrument& out);
};
