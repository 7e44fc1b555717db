#include "WLF_SharedInstruments.h"

#include "WLF_InstrumentLoader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <utility>

namespace
{
    struct SharedInstrumentStore
    {
        std::mutex lock;
        std::map<std::pair<std::string, std::int32_t>, std::shared_ptr<const WLF::DecodedInstrument>> held;
        std::atomic<int> players { 0 };
    };

    // Never destroyed: a player that outlives static destruction (a host that leaks an instance at exit)
    // still finds it.
    SharedInstrumentStore& store()
    {
        static auto* instance = new SharedInstrumentStore();
        return *instance;
    }

    /** True when the file at path holds exactly `known`: read piece by piece and compared as it goes, so that
        finding the copy already held costs no memory. */
    bool fileHolds (const std::string& path, const WLF_FileImage& known)
    {
        std::ifstream stream (path, std::ios::binary);

        if (! stream.is_open())
            return false;

        std::array<char, 32 * 1024> piece;
        std::size_t compared = 0;

        for (;;)
        {
            stream.read (piece.data(), static_cast<std::streamsize> (piece.size()));
            const auto got = static_cast<std::size_t> (stream.gcount());

            if (got > known.size() - compared || std::memcmp (piece.data(), known.data() + compared, got) != 0)
                return false;

            compared += got;

            if (got < piece.size())
                return compared == known.size() && stream.eof();
        }
    }

    /** The instrument decoded from file, which it takes; null and the reason when the file is refused. */
    std::shared_ptr<const WLF::DecodedInstrument> decode (WLF_FileImage& file, std::int32_t instrumentId, std::string& error)
    {
        auto decoded = std::make_shared<WLF::DecodedInstrument>();
        const auto outcome = WLF_InstrumentLoader::Decode (file, instrumentId, *decoded);

        if (! outcome.ok)
        {
            error = outcome.error;
            return nullptr;
        }

        decoded->file = std::move (file);
        return decoded;
    }
}

WLF_SharedInstruments::Result WLF_SharedInstruments::Acquire (const std::string& path, std::int32_t instrumentId)
{
    Result result;
    auto& shared = store();
    const auto key = std::make_pair (path, instrumentId);

    std::shared_ptr<const WLF::DecodedInstrument> held;
    {
        const std::lock_guard<std::mutex> guard (shared.lock);
        if (const auto found = shared.held.find (key); found != shared.held.end())
            held = found->second;
    }

    if (held != nullptr && fileHolds (path, held->file))
    {
        result.instrument = std::move (held);
        return result;
    }

    // Decoded outside the lock, so that loads of other models go on meanwhile.
    WLF_FileImage file;

    if (! file.Read (path, result.error))
        return result;

    result.instrument = decode (file, instrumentId, result.error);

    if (result.instrument == nullptr)
        return result;

    const std::lock_guard<std::mutex> guard (shared.lock);
    shared.held[key] = result.instrument;
    return result;
}

WLF_SharedInstruments::Result WLF_SharedInstruments::DecodeUnshared (const std::string& path, std::int32_t instrumentId)
{
    Result result;
    WLF_FileImage file;

    if (file.Read (path, result.error))
        result.instrument = decode (file, instrumentId, result.error);

    return result;
}

void WLF_SharedInstruments::ReleaseAll()
{
    // Freed outside the lock: dropping a large instrument takes a moment.
    decltype (SharedInstrumentStore::held) released;
    {
        const std::lock_guard<std::mutex> guard (store().lock);
        released.swap (store().held);
    }
}

int WLF_SharedInstruments::heldCount()
{
    const std::lock_guard<std::mutex> guard (store().lock);
    return static_cast<int> (store().held.size());
}

void WLF_SharedInstruments::PlayerCreated() noexcept
{
    store().players.fetch_add (1);
}

void WLF_SharedInstruments::PlayerDestroyed()
{
    if (store().players.fetch_sub (1) == 1)
        ReleaseAll();
}
