#pragma once

#include "ZanDataArchiveUnpacker.h"
#include "ZanLockedFile.h"

#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>

/**
    Unpacks a downloaded data archive and has the engine rebuilt, on a thread of its own, one job at a time.

    The processor owns it, so a job outlives a closed editor; the processor's end waits for a running job (it is
    never killed: an unpacking is bounded by the archive's size limits). A refused archive starts no rebuild. The
    archive file is deleted at the end of every job.
*/
class ZanDataInstaller : private juce::Thread
{
public:
    ZanDataInstaller();
    ~ZanDataInstaller() override;

    /** Starts a job: unpacks archive into userDataFolder, then runs rebuild when that worked; onDone receives the
        outcome on the message thread. heldArchive (may be null) is a lock on the archive, released once the job
        has deleted it. False (and nothing done) while another job runs. */
    bool start (const juce::File& archive, const juce::File& userDataFolder, const ZanDataArchiveUnpacker::Layout& layout,
                std::function<void()> rebuild, std::function<void (const juce::Result&)> onDone,
                std::unique_ptr<ZanLockedFile> heldArchive = {});

    /** True while a job runs. */
    bool isBusy() const noexcept { return busy.load(); }

    /** Waits until no job runs or the time is up; true when none runs. */
    bool waitUntilIdle (int milliseconds) const;

private:
    void run() override;

    std::atomic<bool> busy { false };
    juce::File archiveFile;
    std::unique_ptr<ZanLockedFile> archiveLock;
    juce::File dataFolder;
    ZanDataArchiveUnpacker::Layout archiveLayout;
    std::function<void()> rebuildEngine;
    std::function<void (const juce::Result&)> whenDone;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanDataInstaller)
};
