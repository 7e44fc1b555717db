#pragma once

#include <juce_core/juce_core.h>

/**
    An exclusive lock, between processes and between instances in one process, on a lock file beside a file that
    several instances read, edit and write back (the program bank, the global options).

    Held for the whole of one read-edit-write, so an instance that edits the file always starts from what the
    last writer left and no change is lost. It is an advisory lock (flock) on the lock file, which is created when
    missing and never deleted: deleting it would let two instances lock two different files. The lock is released
    by the destructor, and by the system if the process ends.
*/
class UserFileLock
{
public:
    /** How long a lock is waited for before the operation gives up and reports a failure. */
    static constexpr int defaultTimeoutMs = 10000;

    /** Waits up to timeoutMs for the lock on lockFile. */
    explicit UserFileLock (const juce::File& lockFile, int timeoutMs = defaultTimeoutMs);

    /** Releases the lock. */
    ~UserFileLock();

    /** True when the lock is held; false when the lock file could not be opened or the wait timed out. */
    bool isLocked() const noexcept { return fd >= 0; }

private:
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (UserFileLock)
};
