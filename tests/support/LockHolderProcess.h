#pragma once

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

/**
    Another process that holds the exclusive lock (flock) of a file until it is told to let go: what another
    instance of the plug-in, in another host, does while it writes a shared user file.

    The process is a fork of the test that makes only calls which are safe after a fork in a threaded program,
    and reports through a pipe once it holds the lock, so a test knows the order of events without timing them.
*/
class LockHolderProcess
{
public:
    /** Starts the process and returns once it holds the lock on path (the file is created when missing), or has
        failed to take it: isHolding tells which. */
    explicit LockHolderProcess (const std::string& path)
    {
        int held[2], release[2];
        if (::pipe2 (held, O_CLOEXEC) != 0)
            return;
        if (::pipe2 (release, O_CLOEXEC) != 0)
        {
            ::close (held[0]);
            ::close (held[1]);
            return;
        }

        const char* const lockPath = path.c_str();
        child = ::fork();
        if (child == 0)
        {
            // Nothing else the test has open stays open here: a pipe end of another holder, kept by this one, would
            // keep that other holder from ever hearing that it must let go.
            const int low = held[1] < release[0] ? held[1] : release[0];
            const int high = held[1] < release[0] ? release[0] : held[1];
            ::close_range (3, (unsigned) low - 1, 0);
            ::close_range ((unsigned) low + 1, (unsigned) high - 1, 0);
            ::close_range ((unsigned) high + 1, ~0u, 0);

            const int fd = ::open (lockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            const char ok = (fd >= 0 && ::flock (fd, LOCK_EX) == 0) ? 1 : 0;
            (void) ::write (held[1], &ok, 1);

            // Holds the lock until the test closes its end of the pipe (or ends).
            char ignored;
            while (::read (release[0], &ignored, 1) > 0)
            {
            }
            ::_exit (0);
        }

        ::close (held[1]);
        ::close (release[0]);
        releaseEnd = release[1];

        char ok = 0;
        holding = child > 0 && ::read (held[0], &ok, 1) == 1 && ok == 1;
        ::close (held[0]);
    }

    /** Lets go of the lock and waits for the process to end. */
    ~LockHolderProcess() { release(); }

    /** True when the process took the lock. */
    bool isHolding() const noexcept { return holding; }

    /** True while the process has not ended: until release, it still holds the lock. */
    bool isRunning() const
    {
        int status = 0;
        return child > 0 && ! released && ::waitpid (child, &status, WNOHANG) == 0;
    }

    /** Lets go of the lock: the process ends, and this returns once it has. */
    void release()
    {
        if (released)
            return;

        released = true;
        if (releaseEnd >= 0)
            ::close (releaseEnd);
        if (child > 0)
            ::waitpid (child, nullptr, 0);
    }

    LockHolderProcess (const LockHolderProcess&) = delete;
    LockHolderProcess& operator= (const LockHolderProcess&) = delete;

private:
    pid_t child = -1;
    int releaseEnd = -1;
    bool holding = false;
    bool released = false;
};
