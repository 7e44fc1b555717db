#pragma once

#include <juce_core/juce_core.h>
#include <memory>

/**
    A file this instance is writing or is about to read, held under an exclusive lock (flock) for as long as this
    object lives, so that a leftover of a process that ended can be told from a file in use.

    Each instance downloads into a temporary archive of its own; one left behind by a process that crashed is
    removed by the next instance that starts, and only if nobody holds its lock: another instance (in this or
    another process) may be writing its own archive at that very moment. The system drops the lock when the
    process ends, however it ends.
*/
class ZanLockedFile
{
public:
    /** Creates file and locks it; an unlocked file of that name is emptied once the lock is held. Null when it
        cannot be created or locked (another holder has it: its content is left as it is). */
    static std::unique_ptr<ZanLockedFile> create (const juce::File& file);

    /** Releases the lock; the file stays. */
    ~ZanLockedFile();

    /** Appends bytes at the end of what was written; false when the system refused them. */
    bool write (const void* data, size_t numBytes);

    /** Deletes the file while the lock is still held, if its name still leads to this file: a file that another
        holder has put there since (after this one was deleted by someone else) is left alone. */
    void remove();

    /** Deletes the files in folder that match pattern (a wildcard) and that nobody holds locked; returns how many
        were deleted. Links are left alone. */
    static int removeLeftovers (const juce::File& folder, const juce::String& pattern);

private:
    ZanLockedFile (const juce::File& lockedFile, int descriptor);

    juce::File file;
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (ZanLockedFile)
};
