#include "CrashLog.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
constexpr int maxFrames = 128;
constexpr int maxFolders = 32;
constexpr size_t pathCapacity = 4096;

/** Everything the handler needs, prepared outside the signal handler. */
struct PreparedLog
{
    char logPath[pathCapacity] {};
    char temporaryPath[pathCapacity] {};
    char folders[maxFolders][pathCapacity] {}; // from the outermost missing candidate inwards
    int numFolders = 0;
    char systemLine[512] {};
    long utcOffsetSeconds = 0;
};

// Two slots, so a later install never rewrites the texts that a crashing thread may be reading.
PreparedLog slots[2];
std::atomic<int> activeSlot { -1 };

// The fatal signals, and the actions that were installed for them before ours.
constexpr int fatalSignals[] = { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS };
constexpr int numFatalSignals = (int) (sizeof (fatalSignals) / sizeof (fatalSignals[0]));
struct sigaction earlierActions[numFatalSignals];

// Guards the install count, the slots being prepared and the earlier actions against installs and removals on
// other threads; the signal handler only reads what an install finished.
std::mutex installLock;
int installCount = 0;

void copyText (char* destination, size_t capacity, const juce::String& text)
{
    std::strncpy (destination, text.toRawUTF8(), capacity - 1);
    destination[capacity - 1] = 0;
}

//==============================================================================
// Async-signal-safe helpers: no allocation, no stdio, no locale.

void writeAll (int fd, const char* data, size_t length)
{
    while (length > 0)
    {
        const auto written = ::write (fd, data, length);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        length -= (size_t) written;
    }
}

void writeText (int fd, const char* text) { writeAll (fd, text, std::strlen (text)); }

/** Writes bytes with every bare LF turned into CR LF. */
void writeWithCrLf (int fd, const char* data, size_t length)
{
    size_t start = 0;
    for (size_t i = 0; i < length; ++i)
    {
        if (data[i] == '\n')
        {
            writeAll (fd, data + start, i - start);
            writeText (fd, "\r\n");
            start = i + 1;
        }
    }
    writeAll (fd, data + start, length - start);
}

/** Decimal text of a non-negative number into buffer (at least 24 bytes); returns its start. */
char* formatNumber (long long value, char* buffer, size_t capacity, int minDigits = 1)
{
    char* end = buffer + capacity - 1;
    *end = 0;
    char* p = end;
    const bool negative = value < 0;
    unsigned long long magnitude = negative ? (unsigned long long) (-(value + 1)) + 1u : (unsigned long long) value;
    int digits = 0;
    do
    {
        *--p = (char) ('0' + (int) (magnitude % 10));
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0 || digits < minDigits);

    if (negative)
        *--p = '-';
    return p;
}

void writeNumber (int fd, long long value, int minDigits = 1)
{
    char buffer[32];
    writeText (fd, formatNumber (value, buffer, sizeof (buffer), minDigits));
}

/** Writes the local time as "1 Jun 2025 11:28:35am" from the wall clock and the offset read at install time. */
void writeLocalTime (int fd, long utcOffsetSeconds)
{
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    struct timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);

    const long long local = (long long) now.tv_sec + utcOffsetSeconds;
    long long days = local / 86400;
    long long secondsOfDay = local % 86400;
    if (secondsOfDay < 0)
    {
        secondsOfDay += 86400;
        --days;
    }

    // Civil date from a day count since 1970-01-01 (proleptic Gregorian calendar).
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    const int hours = (int) (secondsOfDay / 3600);
    const int minutes = (int) (secondsOfDay / 60 % 60);
    const int seconds = (int) (secondsOfDay % 60);
    const int hours12 = hours % 12 == 0 ? 12 : hours % 12;

    writeNumber (fd, day);
    writeText (fd, " ");
    writeText (fd, months[(month - 1) % 12]);
    writeText (fd, " ");
    writeNumber (fd, year, 4);
    writeText (fd, " ");
    writeNumber (fd, hours12);
    writeText (fd, ":");
    writeNumber (fd, minutes, 2);
    writeText (fd, ":");
    writeNumber (fd, seconds, 2);
    writeText (fd, hours < 12 ? "am" : "pm");
}

/** One line per frame, innermost first, as the C library names them, each ending with CR LF. */
void writeStackFrames (int fd)
{
    void* frames[maxFrames];
    const int numFrames = ::backtrace (frames, maxFrames);
    if (numFrames <= 0)
        return;

    // backtrace_symbols_fd writes without allocating but ends lines with LF only, so the text goes through a pipe
    // and gets its CR added here. The pipe never fills: it is drained after every frame.
    int pipeEnds[2];
    const bool havePipe = ::pipe (pipeEnds) == 0;
    if (havePipe)
    {
        ::fcntl (pipeEnds[0], F_SETFL, O_NONBLOCK);
        ::fcntl (pipeEnds[1], F_SETFL, O_NONBLOCK);
    }

    for (int i = 0; i < numFrames; ++i)
    {
        if (! havePipe)
        {
            writeText (fd, "[0x");
            char hex[2 * sizeof (void*) + 1];
            auto address = (unsigned long long) (juce::pointer_sized_uint) frames[i];
            for (int d = (int) sizeof (hex) - 2; d >= 0; --d, address >>= 4)
                hex[d] = "0123456789abcdef"[address & 15];
            hex[sizeof (hex) - 1] = 0;
            writeText (fd, hex);
            writeText (fd, "]\r\n");
            continue;
        }

        ::backtrace_symbols_fd (frames + i, 1, pipeEnds[1]);

        char buffer[512];
        for (;;)
        {
            const auto got = ::read (pipeEnds[0], buffer, sizeof (buffer));
            if (got > 0)
                writeWithCrLf (fd, buffer, (size_t) got);
            else if (got < 0 && errno == EINTR)
                continue;
            else
                break;
        }
    }

    if (havePipe)
    {
        ::close (pipeEnds[0]);
        ::close (pipeEnds[1]);
    }
}

void writeLog (const PreparedLog& log, int signalNumber)
{
    for (int i = 0; i < log.numFolders; ++i)
        ::mkdir (log.folders[i], 0755);

    const int fd = ::open (log.temporaryPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;

    writeText (fd, "Stack trace recorded on ");
    writeLocalTime (fd, log.utcOffsetSeconds);
    writeText (fd, "\r\n");
    writeText (fd, log.systemLine);
    writeText (fd, "\r\n\r\n");
    writeStackFrames (fd);
    writeText (fd, "\r\n\r\n");
    writeNumber (fd, signalNumber);
    ::close (fd);

    // The finished log replaces an earlier one in one step.
    ::rename (log.temporaryPath, log.logPath);
}

void restoreDefaultAction (int signal)
{
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset (&defaultAction.sa_mask);
    ::sigaction (signal, &defaultAction, nullptr);
}

juce::String describeSystem()
{
    struct utsname names {};
    if (::uname (&names) != 0)
        return juce::SystemStats::getOperatingSystemName();

    return juce::String (names.sysname) + " " + juce::String (names.release);
}

long currentUtcOffsetSeconds()
{
    const std::time_t now = std::time (nullptr);
    std::tm local {};
    if (::localtime_r (&now, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}
} // namespace

namespace CrashLog
{
void install()
{
    const std::lock_guard<std::mutex> hold (installLock);

    const int current = activeSlot.load (std::memory_order_acquire);
    auto& log = slots[current == 0 ? 1 : 0];

    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Orvanta")
                            .getChildFile ("Corvala");
    const auto file = folder.getChildFile (fileName);
    copyText (log.logPath, pathCapacity, file.getFullPathName());
    copyText (log.temporaryPath, pathCapacity, file.getFullPathName() + ".writing");

    juce::Array<juce::File> chain;
    for (auto f = folder; f != f.getParentDirectory() && chain.size() < maxFolders; f = f.getParentDirectory())
        chain.insert (0, f);

    log.numFolders = chain.size();
    for (int i = 0; i < chain.size(); ++i)
        copyText (log.folders[i], pathCapacity, chain.getReference (i).getFullPathName());

    copyText (log.systemLine, sizeof (log.systemLine), "Operating system: " + describeSystem());
    log.utcOffsetSeconds = currentUtcOffsetSeconds();

    // The first backtrace loads the unwinder, which allocates; do it here rather than in the handler.
    void* warmUp[4];
    ::backtrace (warmUp, 4);

    activeSlot.store (current == 0 ? 1 : 0, std::memory_order_release);

    if (installCount++ > 0)
        return;

    // System calls the signal interrupts are not restarted; a host's alternate signal stack is used when it has
    // one, so a crash from a stack overflow can still be logged.
    struct sigaction ours {};
    ours.sa_sigaction = crashLogHandler;
    sigemptyset (&ours.sa_mask);
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int i = 0; i < numFatalSignals; ++i)
        ::sigaction (fatalSignals[i], &ours, &earlierActions[i]);
}

void remove()
{
    const std::lock_guard<std::mutex> hold (installLock);
    if (installCount == 0 || --installCount > 0)
        return;

    for (int i = 0; i < numFatalSignals; ++i)
    {
        struct sigaction now {};
        if (::sigaction (fatalSignals[i], nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) != 0
            && now.sa_sigaction == crashLogHandler)
            ::sigaction (fatalSignals[i], &earlierActions[i], nullptr);
    }
}
} // namespace CrashLog

void crashLogHandler (int signal, siginfo_t* info, void* context)
{
    struct sigaction earlier {};
    earlier.sa_handler = SIG_DFL;
    for (int i = 0; i < numFatalSignals; ++i)
        if (fatalSignals[i] == signal)
            earlier = earlierActions[i];

    // The handler's two forms share their storage, so the default and ignore values read the same in either.
    const bool hasHandler = earlier.sa_handler != SIG_DFL && earlier.sa_handler != SIG_IGN;
    // A signal sent by a process or by raise has a code of 0 or less; one the kernel raised for what the thread did
    // (a bad address, an illegal instruction) has a positive one, and ends the process even where it is ignored.
    const bool fault = info != nullptr && info->si_code > 0;

    // A signal the host ignores is no crash: it is let pass, as it would be without us.
    if (earlier.sa_handler == SIG_IGN && ! fault)
        return;

    const int current = activeSlot.load (std::memory_order_acquire);
    if (current >= 0)
        writeLog (slots[current], signal);

    if (hasHandler)
    {
        // The earlier handler runs as the kernel would have run it: with its own mask, and reset to the default
        // first when it asked for that.
        sigset_t blocked = earlier.sa_mask;
        if ((earlier.sa_flags & SA_NODEFER) == 0)
            sigaddset (&blocked, signal);
        ::pthread_sigmask (SIG_BLOCK, &blocked, nullptr);
        if ((earlier.sa_flags & SA_NODEFER) != 0)
        {
            sigset_t self;
            sigemptyset (&self);
            sigaddset (&self, signal);
            ::pthread_sigmask (SIG_UNBLOCK, &self, nullptr);
        }
        if (((unsigned) earlier.sa_flags & SA_RESETHAND) != 0)
            restoreDefaultAction (signal);

        if ((earlier.sa_flags & SA_SIGINFO) != 0)
            earlier.sa_sigaction (signal, info, context);
        else
            earlier.sa_handler (signal);
        return;
    }

    // The default action: die of the signal itself, so the host's parent sees the real cause and nothing waits on a
    // hung process.
    restoreDefaultAction (signal);

    sigset_t unblock;
    sigemptyset (&unblock);
    sigaddset (&unblock, signal);
    ::pthread_sigmask (SIG_UNBLOCK, &unblock, nullptr);
    ::raise (signal);
}
