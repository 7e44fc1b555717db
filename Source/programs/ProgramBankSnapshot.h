#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "PluginParameters.h"

class ZanProgramManager;

/**
    The program bank's values in memory, for recalls on threads that must not read a file or take a lock: a
    MIDI program change on the host's audio thread, or a host that selects a program from its audio thread.

    Two copies of the bank: the message thread fills the one nobody reads and then publishes it with one atomic
    store; a reader marks the copy it reads, so the writer never touches it meanwhile (it tries again later).
    Readers never wait and never allocate.
*/
class ProgramBankSnapshot
{
public:
    /** MIDI program numbers reach 127: the snapshot holds the first 128 programs of the bank. */
    static constexpr int maxPrograms = 128;

    /** One program's stored values, by parameter index (normalised); `stored` has bit i set when the program
        holds a value for parameter i. */
    struct Program
    {
        float values[PluginProject::numParameters] {};
        std::uint64_t stored = 0;
        bool inFile = false; ///< the bank file holds this program (else a recall of it is refused)
    };

    ProgramBankSnapshot();

    /** Makes the copy follow the manager's list and the bank file as they are now; does nothing when neither
        changed since the last refresh (unless force). False when the copy in use by a reader kept it from being
        replaced: call again later. Not for the audio thread (it reads the file). */
    bool refresh (ZanProgramManager& manager, bool force = false);

    /** Copies the values of the program at index into out. False when index lies outside the bank or the file
        does not hold the program. Any thread:
        takes no lock, never waits, allocates nothing. */
    bool read (int index, Program& out) const noexcept;

    /** Programs in the copy in use. */
    int getNumPrograms() const noexcept;

private:
    struct Bank
    {
        int numPrograms = 0;
        Program programs[maxPrograms];
    };

    std::unique_ptr<Bank[]> banks;
    std::atomic<int> published { 0 };
    mutable std::atomic<int> readers[2] {};

    std::mutex writerMutex; // refreshes come from one thread at a time
    juce::Time lastFileTime;
    juce::int64 lastFileSize = -1;
    std::vector<int> lastIds;
    bool everFilled = false;
};
