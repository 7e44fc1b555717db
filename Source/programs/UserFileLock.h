#pragma once

#include <juce_core/juce_core.h>

/**
    An exclusive lock, between processes and between instances in one process, on a lock file beside a file that
    several instances read, edit and write back (the program bank, the global options, the velocity curves).

    Held for the whole of one read-edit-write, so an instance that edits the file always starts from what the
    last writer left and no change is lost. It is an advisory lock (flock) on the lock file, which is created when
    missing and never deleted: deleting it would let two instances lock two different files. The lock is released
    by the destructor, and by the system if the process ends.

    A lock held elsewhere is waited for only briefly on the message thread, where the host's whole interface waits
    with it: the operation then fails and says so, and the user's work stays where it was. Other threads wait
    longer, since nothing waits behind them.
*/
class UserFileLock
{
public:
    /** How long the message thread waits for a lock held elsewhere before the operation gives up. */
    static constexpr int messageThreadTimeoutMs = 100;

    /** How long any other thread waits. */
    static constexpr int otherThreadTimeoutMs = 10000;

    /** The wait allowed on the calling thread: messageThreadTimeoutMs on the message thread, else
        otherThreadTimeoutMs. */
    static int timeoutForThisThread();

    /** Waits up to timeoutForThisThread() for the lock on lockFile. */
    explicit UserFileLock (const juce::File& lockFile);

    /** Waits up to timeoutMs for the lock on lockFile; 0 makes one attempt and does not wait. */
    UserFileLock (const juce::File& lockFile, int timeoutMs);

    /** Releases the lock. */
    ~UserFileLock();

    /** True when the lock is held; false when the lock file could not be opened or the wait timed out. */
    bool isLocked() const noexcept { return fd >= 0; }

private:
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (UserFileLock)
};
