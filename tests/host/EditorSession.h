#pragma once

#include "HostTestSupport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace HostTest
{
/** Colours of the editor's window that the window tests look for in its screenshots. */
inline constexpr uint32_t dialogTitleBar = 0xa0a0a0;
inline constexpr uint32_t listBackground = 0x120f0d;  // also the face of the closed tuning box
inline constexpr uint32_t entrySelection = 0x3399ff;  // selected text in a prompt's entry box
inline constexpr uint32_t valueBubbleFace = 0x000000; // a knob's value bubble, 5 left of it and 50 above
inline constexpr uint32_t curvePlot = 0x515059;       // the velocity-curve page's plot at (300, 150)
inline constexpr uint32_t aboutScreenGround = 0x000000; // the about screen where its clip leaves it dark

/** The number in word `words` (from 0) of a line the host printed. */
inline float numberAfter (const std::string& line, size_t words)
{
    auto parts = juce::StringArray::fromTokens (juce::String (line), " ", {});
    return parts[(int) words].getFloatValue();
}

/** corvala-host's editor verb as a child process, talked to through its standard input and output. */
class EditorSession
{
public:
    /** How long the host may take to answer a command, and to open the editor (it loads the plug-in and its model
        and builds the editor twice, which under the thread checker on a busy machine takes half a minute): bounds
        against a host that hangs, far above what a working one takes. */
    static constexpr int answerMs = 60000;
    static constexpr int openingMs = 180000;

    /** Starts the host on the built plug-in with `home` as its home folder (its temporary folder is `home`/tmp)
        and `serverAddress` as the online services' address (empty: no network). */
    explicit EditorSession (const std::string& home, const std::string& serverAddress = {})
    {
        std::filesystem::create_directories (home + "/tmp");

        int toChild[2], fromChild[2];
        if (pipe (toChild) != 0 || pipe (fromChild) != 0)
            return;

        pid = fork();
        if (pid == 0)
        {
            dup2 (toChild[0], STDIN_FILENO);
            dup2 (fromChild[1], STDOUT_FILENO);
            close (toChild[1]);
            close (fromChild[0]);
            setenv ("HOME", home.c_str(), 1);
            setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            setenv ("TMPDIR", (home + "/tmp").c_str(), 1);
            setenv ("CORVALA_SERVER_URL", serverAddress.c_str(), 1);
            execl (hostExe.c_str(), hostExe.c_str(), "editor", pluginSo.c_str(), (char*) nullptr);
            _exit (127);
        }

        close (toChild[0]);
        close (fromChild[1]);
        input = toChild[1];
        output = fromChild[0];

        const auto windowLine = waitFor ("window ", openingMs);
        if (! windowLine.empty())
            window = windowLine.substr (7);
        waitFor ("ready", answerMs);
    }

    ~EditorSession()
    {
        if (pid > 0)
        {
            send ("quit");
            waitFor ("xerrors", answerMs);
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == 0)
            {
                kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
            }
        }
        if (input >= 0)
            close (input);
        if (output >= 0)
            close (output);
    }

    void send (const std::string& line)
    {
        const auto text = line + "\n";
        (void) ! write (input, text.data(), text.size());
    }

    /** Reads lines until one starts with prefix (every line read is kept in `seen`); empty on time-out. */
    std::string waitFor (const std::string& prefix, int timeoutMs = answerMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        for (;;)
        {
            const auto newline = pending.find ('\n');
            if (newline != std::string::npos)
            {
                const auto line = pending.substr (0, newline);
                pending.erase (0, newline + 1);
                seen.push_back (line);
                if (line.rfind (prefix, 0) == 0)
                    return line;
                continue;
            }

            const auto now = juce::Time::getMillisecondCounter();
            if (now >= end)
                return {};
            pollfd fd { output, POLLIN, 0 };
            if (poll (&fd, 1, (int) (end - now)) <= 0)
                return {};
            char buffer[4096];
            const auto n = read (output, buffer, sizeof (buffer));
            if (n <= 0)
                return {};
            pending.append (buffer, (size_t) n);
        }
    }

    /** Asks the host, letting the editor settle first. */
    std::string ask (const std::string& question, const std::string& answerPrefix)
    {
        send ("wait 300");
        waitFor ("waited");
        send (question);
        return waitFor (answerPrefix);
    }

    /** Every value the plug-in reported through the host's automate call for a parameter, in order. */
    std::vector<float> automatedValues (int index)
    {
        std::vector<float> values;
        for (const auto& line : seen)
        {
            int i = -1;
            float v = 0.0f;
            if (std::sscanf (line.c_str(), "automate %d %f", &i, &v) == 2 && i == index)
                values.push_back (v);
        }
        return values;
    }

    /** The colour the editor's window shows at a point, as 0xRRGGBB; -1 when the host did not answer. */
    long pixel (int x, int y)
    {
        send ("pixel " + std::to_string (x) + " " + std::to_string (y));
        const auto line = waitFor ("pixel ");
        return line.empty() ? -1 : std::strtol (line.substr (line.rfind (' ') + 1).c_str(), nullptr, 16);
    }

    /** Lets the editor run, 20 ms at a time, until `holds()` is true; false when it is not after `attempts` tries
        (1000 by default: 20 s of the editor running, more on a loaded machine), or when the host stops answering. */
    template <typename Condition>
    bool waitUntil (Condition holds, int attempts = 1000)
    {
        for (int i = 0; i < attempts; ++i)
        {
            if (holds())
                return true;
            send ("wait 20");
            if (waitFor ("waited").empty())
                return false;
        }
        return false;
    }

    /** Lets the editor run until the colour at a point passes `shows` (what a test waits for is on the screen);
        false when it never does. */
    template <typename Predicate>
    bool waitUntilShown (int x, int y, Predicate shows, int attempts = 1000)
    {
        return waitUntil ([&]
        {
            const long colour = pixel (x, y);
            return colour >= 0 && shows ((uint32_t) colour);
        }, attempts);
    }

    /** The value the host reads for a parameter (0 to 1) at once; NaN when the host did not answer. */
    float param (int index)
    {
        send ("param " + std::to_string (index));
        const auto line = waitFor ("param ");
        return line.empty() ? std::numeric_limits<float>::quiet_NaN() : numberAfter (line, 2);
    }

    /** Lets the editor run until the value the host reads for a parameter passes `holds`; false when it never does. */
    template <typename Predicate>
    bool waitUntilParam (int index, Predicate holds, int attempts = 1000)
    {
        return waitUntil ([&] { const float v = param (index); return ! std::isnan (v) && holds (v); }, attempts);
    }

    /** Lets the editor run until a prompt's entry box shows its text selected, which it does once it has the
        keyboard focus: typed keys then reach it (before that they go to whatever had the focus). The point is the
        start of a value prompt's box; false when the box never takes the focus. */
    bool waitUntilEntryTakesTyping (int x = 199, int y = 70, int attempts = 1000)
    {
        return waitUntilShown (x, y, [] (uint32_t c) { return c == entrySelection; }, attempts);
    }

    /** Clicks at a point of the editor and lets it run until the colour at another passes `shows`. A loaded machine
        now and then loses a press before the editor sees it: when nothing has shown after a few seconds of the
        editor running, the click is made again, a few times at most. Only for clicks whose effect a second click
        would not undo. */
    template <typename Predicate>
    bool clickUntilShown (int clickX, int clickY, int x, int y, Predicate shows)
    {
        constexpr int clicks = 4, attemptsPerClick = 250;
        for (int i = 0; i < clicks; ++i)
        {
            xdotool (pointTo (clickX, clickY) + " click 1");
            if (waitUntilShown (x, y, shows, attemptsPerClick))
                return true;
        }
        return false;
    }

    /** Lets the editor run until it has handled all the input sent so far. It handles its input in order, so a
        click on the main page's body level knob (555, 155), which changes nothing, is played, and once the value
        bubble that click shows is on the screen, whatever came before it has been handled too: what a test then
        finds unchanged did not change. The knob lies clear of the program bar's lists. False when no bubble shows
        (the main page is not in front, or something open over it took the press). */
    bool waitUntilInputHandled()
    {
        const auto isBubble = [] (uint32_t c) { return c == valueBubbleFace; };
        // The bubble of an earlier click stays up for a second: only a new one tells anything.
        return waitUntilShown (550, 105, [&] (uint32_t c) { return ! isBubble (c); })
               && clickUntilShown (555, 155, 550, 105, isBubble);
    }

    /** Drags as `drag` does and lets the editor run until `done()` holds. A loaded machine now and then loses a
        press before the editor sees it: when nothing has happened after a few seconds of the editor running, the
        drag is made again, a few times at most. Only for drags whose effect a second one would not undo. */
    template <typename Condition>
    bool dragUntil (int x0, int y0, int x1, int y1, Condition done)
    {
        constexpr int drags = 4, attemptsPerDrag = 250;
        for (int i = 0; i < drags; ++i)
        {
            drag (x0, y0, x1, y1);
            if (waitUntil (done, attemptsPerDrag))
                return true;
        }
        return false;
    }

    /** Closes the editor and destroys its window, as a host does; the host's answer, "closed N". */
    std::string closeEditor()
    {
        send ("close");
        return waitFor ("closed");
    }

    /** Opens the editor again in a new window; false when it did not open. */
    bool reopenEditor()
    {
        send ("open");
        const auto line = waitFor ("window ", openingMs);
        if (line.empty())
            return false;
        window = line.substr (7);
        return ! waitFor ("opened", answerMs).empty();
    }

    /** Quits the host: its exit status as waitpid gives it, or -1 when it did not end. */
    int quit()
    {
        send ("quit");
        waitFor ("xerrors", answerMs);
        int status = 0;
        for (int i = 0; i < 600 && waitpid (pid, &status, WNOHANG) == 0; ++i)
            usleep (50000);
        if (waitpid (pid, &status, WNOHANG) == 0)
            return -1;
        pid = -1;
        return status;
    }

    void xdotool (const std::string& arguments)
    {
        const auto result = runCommand ("xdotool " + arguments);
        EXPECT_EQ (result.exitCode, 0) << arguments << ": " << result.output;
    }

    /** xdotool words that bring the pointer onto a point of the window. The pointer first moves beside it: the
        framework finds what lies under a resting pointer only when the pointer moves, and a reopened editor may
        otherwise miss the first press at the point where the pointer already rests. */
    std::string pointTo (int x, int y) const
    {
        return " mousemove --window " + window + " " + std::to_string (x + 3) + " " + std::to_string (y)
               + " mousemove --window " + window + " " + std::to_string (x) + " " + std::to_string (y);
    }

    /** Clicks at a point. Like every gesture here it returns once the input is sent, before the editor has
        handled it: the caller waits for what the click brings. */
    void click (int x, int y)
    {
        xdotool ("mousemove --window " + window + " " + std::to_string (x) + " " + std::to_string (y)
                 + " sleep 0.1 click 1");
    }

    /** Presses at a point, keeps the pointer there for `seconds`, and lets go: a deliberate, slow press, or a long
        press that opens typed entry. */
    void holdStill (int x, int y, double seconds)
    {
        xdotool (pointTo (x, y) + " sleep 0.1 mousedown 1 sleep " + std::to_string (seconds) + " mouseup 1");
    }

    /** Presses, moves in small steps as a hand does (a few pixels each), and lets go. */
    void drag (int x0, int y0, int x1, int y1)
    {
        const int steps = std::max (1, std::max (std::abs (x1 - x0), std::abs (y1 - y0)) / 5);
        std::string moves;
        for (int step = 1; step <= steps; ++step)
            moves += " mousemove --window " + window + " " + std::to_string (x0 + (x1 - x0) * step / steps) + " "
                     + std::to_string (y0 + (y1 - y0) * step / steps) + " sleep 0.02";
        xdotool ("mousemove --window " + window + " " + std::to_string (x0) + " " + std::to_string (y0)
                 + " sleep 0.1 mousedown 1 sleep 0.1" + moves + " mouseup 1");
    }

    pid_t pid = -1;
    int input = -1, output = -1;
    std::string window;
    std::string pending;
    std::vector<std::string> seen;
};

/** A scratch home with the piano models installed where the plug-in looks for them. */
inline std::string makeHomeWithPianoModels (const std::string& name)
{
    const auto home = makeScratchFolder (name);
    const std::filesystem::path dataFolder = std::filesystem::path (CORVALA_DATA_DIR) / "ZanCorvalaDataFiles2025";
    const auto target = std::filesystem::path (home) / ".config" / "Orvanta" / "Corvala" / "ZanCorvalaDataFiles2025";
    std::filesystem::create_directories (target);
    std::error_code ignored;
    std::filesystem::copy (dataFolder, target, std::filesystem::copy_options::recursive, ignored);
    return home;
}

/** True for the colour of the editor's text-entry prompt over the controls, a nearly opaque dark grey. */
inline bool isPromptBackdrop (uint32_t colour)
{
    const int r = (int) (colour >> 16) & 0xff, g = (int) (colour >> 8) & 0xff, b = (int) colour & 0xff;
    return std::abs (r - g) <= 3 && std::abs (g - b) <= 3 && r >= 0x20 && r <= 0x30;
}

/** True when xdotool, which plays the user's mouse and keyboard, is installed. */
inline bool haveXdotool() { return runCommand ("command -v xdotool").exitCode == 0; }
} // namespace HostTest
