#pragma once

#include "processor/ScratchHome.h"
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace OnlineTest
{
/** Runs the message loop until done() is true or the time is up; returns done(). */
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    return TestSupport::pumpUntil (done, timeoutMs);
}

/** Runs the message loop until every message posted before this call has been delivered (they are delivered in
    the order they were posted). */
inline void deliverPendingMessages()
{
    auto reached = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    pumpUntil ([&] { return *reached; }, TestSupport::patientWaitMs);
}

/** Runs the message loop for a while. */
inline void pumpFor (int milliseconds)
{
    pumpUntil ([] { return false; }, milliseconds);
}

/** Runs a program to its end; its exit status, or -1 when it could not start. */
inline int runProgram (const juce::StringArray& arguments)
{
    std::vector<std::string> texts;
    for (const auto& a : arguments)
        texts.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& t : texts)
        argv.push_back (t.data());
    argv.push_back (nullptr);

    pid_t child = 0;
    if (posix_spawnp (&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

/** The test web server on 127.0.0.1: started on a free port for the object's life, stopped at its end. It serves
    the files the test puts into `root` (version.txt, archive.zip, feed.xml) and the misbehaving endpoints. A
    secure one speaks https with a certificate of its own, made for it with `openssl` (`certificate()`). */
class TestServer
{
public:
    explicit TestServer (bool secure = false) : scheme (secure ? "https" : "http")
    {
        static int counter = 0;
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("corvala-server-" + juce::String (getpid()) + "-" + juce::String (++counter));
        root.deleteRecursively();
        root.createDirectory();

        std::string python = CORVALA_PYTHON;
        std::string script = std::string (CORVALA_ONLINE_TEST_DIR) + "/online_test_server.py";
        std::string folder = root.getFullPathName().toStdString();
        std::string tls = "--tls", certificatePath = certificate().getFullPathName().toStdString();
        std::string keyPath = root.getChildFile ("key.pem").getFullPathName().toStdString();
        if (secure && runProgram ({ "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                    "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                    "-keyout", keyPath.c_str(), "-out", certificatePath.c_str() }) != 0)
            return;
        char* plainArgv[] = { python.data(), script.data(), folder.data(), nullptr };
        char* secureArgv[] = { python.data(), script.data(), folder.data(), tls.data(),
                               certificatePath.data(), keyPath.data(), nullptr };
        if (posix_spawn (&pid, python.c_str(), nullptr, nullptr, secure ? secureArgv : plainArgv, environ) != 0)
            pid = 0;

        // The server writes its port once it listens. On a busy machine the interpreter alone can take seconds to
        // start, so this waits for the file or for the server's end, bounded at a minute only against a hang.
        const auto portFile = root.getChildFile ("port");
        for (int i = 0; i < 6000 && pid != 0 && ! portFile.existsAsFile(); ++i)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = 0;
                break;
            }
            juce::Thread::sleep (10);
        }
        port = portFile.loadFileAsString().getIntValue();
    }

    ~TestServer()
    {
        if (pid != 0)
        {
            kill (pid, SIGTERM);
            int status = 0;
            waitpid (pid, &status, 0);
        }
        root.deleteRecursively();
    }

    /** True when the server is listening. */
    bool isRunning() const { return port > 0; }

    /** The server's address, without a trailing "/". */
    juce::String base() const { return scheme + "://127.0.0.1:" + juce::String (port); }

    /** The certificate a secure server shows (its own issuer). */
    juce::File certificate() const { return root.getChildFile ("certificate.pem"); }

    /** The paths asked for so far, in order. */
    juce::StringArray requests() const
    {
        juce::StringArray lines;
        lines.addLines (root.getChildFile ("requests.log").loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    /** The address of a path on the server. */
    juce::String url (const juce::String& path) const { return base() + path; }

    /** Serves text as the file name answers. */
    void serve (const juce::String& name, const juce::String& text) const { root.getChildFile (name).replaceWithText (text); }

    /** Serves bytes, text or not, as the file name answers. */
    void serveBytes (const juce::String& name, const std::string& bytes) const
    {
        root.getChildFile (name).replaceWithData (bytes.data(), bytes.size());
    }

    /** Serves a copy of file as name. */
    void serveFile (const juce::String& name, const juce::File& file) const { file.copyFileTo (root.getChildFile (name)); }

    /** Stops serving name (it then answers 404). */
    void withdraw (const juce::String& name) const { root.getChildFile (name).deleteFile(); }

    juce::String scheme;
    juce::File root;
    int port = 0;

private:
    pid_t pid = 0;
};

/** An address on 127.0.0.1 where nothing listens. */
inline juce::String closedPortAddress()
{
    return "http://127.0.0.1:9/nothing";
}

/** A file in the system's temporary folder named after `name` and this process; not created. */
inline juce::File scratchFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("corvala-online-" + juce::String (getpid()) + "-" + name);
}

/** The archive and the data files the build makes. */
inline juce::File builtArchive() { return juce::File (CORVALA_DATA_DIR).getChildFile ("CorvalaData.zip"); }
inline juce::File builtDataFolder() { return juce::File (CORVALA_DATA_DIR).getChildFile ("ZanCorvalaDataFiles2025"); }
} // namespace OnlineTest
