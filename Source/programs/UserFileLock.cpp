#include "UserFileLock.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int UserFileLock::timeoutForThisThread()
{
    return juce::MessageManager::existsAndIsCurrentThread() ? messageThreadTimeoutMs : otherThreadTimeoutMs;
}

UserFileLock::UserFileLock (const juce::File& lockFile) : UserFileLock (lockFile, timeoutForThisThread())
{
}

UserFileLock::UserFileLock (const juce::File& lockFile, int timeoutMs)
{
    const int handle = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (handle < 0)
        return;

    // flock rather than fcntl locks: an fcntl lock belongs to the process, so two instances in one host would
    // both get it; a flock belongs to the open file, so they exclude each other as two processes do.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    int waitMs = 1;

    for (;;)
    {
        if (::flock (handle, LOCK_EX | LOCK_NB) == 0)
        {
            fd = handle;
            return;
        }

        if (errno != EWOULDBLOCK && errno != EINTR)
            break;

        if (juce::Time::getMillisecondCounter() >= deadline)
            break;

        juce::Thread::sleep (waitMs);
        waitMs = juce::jmin (waitMs * 2, 20);
    }

    ::close (handle);
}

UserFileLock::~UserFileLock()
{
    if (fd >= 0)
    {
        ::flock (fd, LOCK_UN);
        ::close (fd);
    }
}
