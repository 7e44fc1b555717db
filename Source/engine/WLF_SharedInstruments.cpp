#include "WLF_SharedInstruments.h"

#include "WLF_InstrumentLoader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <utility>

namespace
{
    using Key = std::pair<std::string, std::int32_t>;

    /** A decode under way. Its acquirer fills in the outcome, then sets `finished` under the store's lock; the
        acquires waiting for it read the outcome only after seeing `finished`, and nobody changes it after. */
    struct Decoding
    {
        bool finished = false;
        std::shared_ptr<const WLF::DecodedInstrument> instrument;
        WLF_FileImage failedFile;   ///< the bytes that failed to decode, to tell whether a waiter's file has them
        std::string error;
    };

    struct SharedInstrumentStore
    {
        std::mutex lock;
        std::condition_variable decodeFinished;
        std::map<Key, std::shared_ptr<const WLF::DecodedInstrument>> held;
        std::map<Key, std::shared_ptr<Decoding>> decoding;
        std::function<void (WLF_SharedInstruments::Step)> observer;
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
    auto& shared = store();
    const auto key = std::make_pair (path, instrumentId);

    for (;;)
    {
        std::shared_ptr<Decoding> underWay;
        std::shared_ptr<const WLF::DecodedInstrument> held;
        std::function<void (Step)> observer;
        {
            const std::lock_guard<std::mutex> guard (shared.lock);
            observer = shared.observer;

            if (const auto found = shared.decoding.find (key); found != shared.decoding.end())
                underWay = found->second;
            else if (const auto copy = shared.held.find (key); copy != shared.held.end())
                held = copy->second;
        }

        if (underWay != nullptr)
        {
            if (observer)
                observer (Step::joining);

            {
                std::unique_lock<std::mutex> waiting (shared.lock);
                shared.decodeFinished.wait (waiting, [&underWay] { return underWay->finished; });
            }

            // Its outcome answers this acquire too if the file still holds the bytes it decoded; if the file
            // changed meanwhile, look again.
            const auto& decodedFrom = underWay->instrument != nullptr ? underWay->instrument->file : underWay->failedFile;

            if (fileHolds (path, decodedFrom))
                return { underWay->instrument, underWay->error };

            continue;
        }

        if (held != nullptr && fileHolds (path, held->file))
            return { std::move (held), {} };

        // Decoded here, unless another acquire has begun or finished a decode of this file meanwhile.
        const auto mine = std::make_shared<Decoding>();
        {
            const std::lock_guard<std::mutex> guard (shared.lock);
            const auto copy = shared.held.find (key);

            if (shared.decoding.count (key) != 0 || (copy != shared.held.end() ? copy->second : nullptr) != held)
                continue;

            shared.decoding.emplace (key, mine);
        }

        // Published on every way out, a thrown bad_alloc included, so that no waiter waits for ever.
        struct Publish
        {
            SharedInstrumentStore& shared;
            const Key& key;
            Decoding& outcome;

            ~Publish()
            {
                std::shared_ptr<const WLF::DecodedInstrument> replaced; // freed outside the lock
                {
                    const std::lock_guard<std::mutex> guard (shared.lock);

                    if (outcome.instrument != nullptr)
                    {
                        auto& copy = shared.held[key];
                        replaced = std::exchange (copy, outcome.instrument);
                    }
                    else if (outcome.error.empty())
                    {
                        outcome.error = "the data file could not be decoded";
                    }

                    outcome.finished = true;
                    shared.decoding.erase (key);
                }
                shared.decodeFinished.notify_all();
            }
        };

        {
            const Publish publish { shared, key, *mine };
            WLF_FileImage file;

            if (file.Read (path, mine->error))
            {
                if (observer)
                    observer (Step::decoding);

                mine->instrument = decode (file, instrumentId, mine->error);
            }

            if (mine->instrument == nullptr)
                mine->failedFile = std::move (file);
        }

        return { mine->instrument, mine->error };
    }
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

void WLF_SharedInstruments::SetStepObserver (std::function<void (Step)> observer)
{
    const std::lock_guard<std::mutex> guard (store().lock);
    store().observer = std::move (observer);
}

void WLF_SharedInstruments::PlayerDestroyed()
{
    if (store().players.fetch_sub (1) == 1)
        ReleaseAll();
}
