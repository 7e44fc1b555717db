#pragma once

#include <juce_events/juce_events.h>
#include <atomic>

/**
    The global options file (tuning, MIDI channel, reception switches, velocity curve), shared by every instance of
    the plug-in in every process.

    It keeps the keys and values in memory and writes them 3000 ms after the last change, in the framework's XML
    properties layout (root "PROPERTIES", one "VALUE" element per key with "name" and "val"). A write takes an
    inter-process lock on a lock file beside it (file + ".lock"), reads the file again under the lock, sets the
    keys this instance changed on what it read and writes the result through a temporary file and a rename, so a
    change made by another instance in the meantime is kept, not overwritten. A file that is there but cannot be
    read is never replaced; the write is then reported as failed and the changes stay pending. One that was read and
    does not parse (not XML, or another root) is kept beside it as ".damaged" before it is replaced. The delayed
    write does not wait for a lock held elsewhere: when it fails, it is tried again after the same delay until it
    succeeds.
*/
class GlobalOptionsFile : private juce::Timer
{
public:
    /** Loads the file when it exists; writes happen `millisecondsBeforeSaving` after the last change. */
    GlobalOptionsFile (const juce::File& file, int millisecondsBeforeSaving);

    /** Writes pending changes. */
    ~GlobalOptionsFile() override;

    /** The value stored under key, or defaultValue when there is none. Keys are compared exactly. */
    juce::String getValue (const juce::String& key, const juce::String& defaultValue = {}) const;

    /** True when a value is stored under key. */
    bool containsKey (const juce::String& key) const;

    /** Stores value under key; an empty key stores nothing and an unchanged value changes nothing. Otherwise the
        file is written after the delay. */
    void setValue (const juce::String& key, const juce::String& value);

    /** Reads the file again; changes not yet written stay on top of what it holds. False when the file is there
        but could not be read or does not parse (the values in memory are then kept). */
    bool reload();

    /** Writes now, waiting for a lock held elsewhere as long as the calling thread may (UserFileLock). False when
        nothing could be written (lock, unreadable file, failed write); the changes then stay pending. */
    bool save();

    /** Writes when changes are pending; true when nothing is pending afterwards. */
    bool saveIfNeeded();

    /** True when changes wait to be written. */
    bool needsToBeSaved() const;

    /** True when the last write failed, until a write succeeds. */
    bool lastSaveFailed() const noexcept { return saveFailed.load(); }

    /** The file. */
    const juce::File& getFile() const noexcept { return file; }

private:
    void timerCallback() override;
    /** The write itself, waiting at most lockTimeoutMs for the file's lock. */
    bool write (int lockTimeoutMs);

    const juce::File file;
    const int saveDelayMs;
    juce::CriticalSection lock;
    juce::StringPairArray values { false };
    juce::StringArray changedKeys;
    std::atomic<bool> saveFailed { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalOptionsFile)
};
