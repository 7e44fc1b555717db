/*
 * Keeps two copies of the bank's per-program values and switches between them. refresh is
 * serialised by a mutex; it fills the unpublished copy from the bank file and the manager's ID
 * list, then publishes it with one atomic store. read pins the published copy with a per-copy
 * reader count before it copies one program out. A refresh whose spare copy is pinned returns
 * false so the caller retries, and one that finds the same file time, size and ID list as last
 * time returns at once.
 */
#include "ProgramBankSnapshot.h"
#include "ZanProgramManager.h"

#include <cmath>

// Copy 0 starts published and empty, so read fails for every index until the first refresh fills a
// bank.
ProgramBankSnapshot::ProgramBankSnapshot() : banks (new Bank[2]) {}

bool ProgramBankSnapshot::read (int index, Program& out) const noexcept
{
    // Mark the copy, then check it is still the published one: a writer that published another meanwhile may
    // be about to refill this one, and then the mark is withdrawn and the new copy taken instead.
    int which = published.load();
    for (;;)
    {
        readers[which].fetch_add (1);
        const int now = published.load();
        if (now == which)
            break;
        readers[which].fetch_sub (1);
        which = now;
    }

    const auto& bank = banks[(size_t) which];
    // inFile stays false when the manager lists a program whose ID no element of the file holds,
    // so such a program reads as absent.
    const bool found = index >= 0 && index < bank.numPrograms && bank.programs[index].inFile;
    if (found)
        out = bank.programs[index];
    // The count is dropped only after the copy, so a writer never refills this bank while its
    // values are being copied.
    readers[which].fetch_sub (1);
    return found;
}

int ProgramBankSnapshot::getNumPrograms() const noexcept
{
    return banks[(size_t) published.load()].numPrograms;
}

bool ProgramBankSnapshot::refresh (ZanProgramManager& manager, bool force)
{
    const std::lock_guard<std::mutex> writer (writerMutex);

    const juce::File file (manager.bankFilePath);
    const auto fileTime = file.getLastModificationTime();
    const auto fileSize = file.existsAsFile() ? file.getSize() : -1;

    std::vector<int> ids;
    {
        const juce::ScopedLock sl (manager.getLock());
        for (const auto& program : manager.programs)
            ids.push_back (program.ID);
    }

    // The refresh is skipped when the modification time, the size (-1 for a missing file) and the
    // ID list in the same order all match the last fill.
    if (! force && everFilled && fileTime == lastFileTime && fileSize == lastFileSize && ids == lastIds)
        return true;

    // The spare is 1 when 0 is published, and 0 when 1 is. A reader still counted on it blocks the
    // overwrite.
    const int spare = 1 - published.load();
    if (readers[spare].load() != 0)
        return false;

    auto& bank = banks[(size_t) spare];
    bank.numPrograms = 0;

    const auto root = file.existsAsFile() ? juce::XmlDocument::parse (file) : nullptr;
    // A missing file, a parse failure or a foreign root still publishes a bank with numPrograms 0,
    // so every read fails instead of returning stale values.
    if (root != nullptr && root->getTagName().equalsIgnoreCase (manager.productName))
    {
        // Slot i follows the manager's i-th ID; with 200 programs, only the first 128 are kept.
        const int count = juce::jmin ((int) ids.size(), maxPrograms);
        for (int i = 0; i < count; ++i)
        {
            auto& program = bank.programs[i];
            program = {};

            const juce::XmlElement* element = nullptr;
            for (auto* child : root->getChildIterator())
                if (child->getStringAttribute ("ID") == juce::String (ids[(size_t) i]))
                {
                    element = child;
                    break;
                }

            if (element != nullptr)
            {
                program.inFile = true;
                for (int p = 0; p < PluginProject::numParameters; ++p)
                {
                    const auto& id = PluginProject::Parameters[p].ID;
                    // Parameters the manager keeps on recall never get their stored bit, so a
                    // recall from the snapshot leaves them alone.
                    if (manager.keepParameterOnRecall != nullptr && manager.keepParameterOnRecall (id))
                        continue;
                    for (auto* stored : element->getChildIterator())
                    {
                        float value = 0.0f;
                        // A value that ReadStoredValue refuses, such as the -1 written for text
                        // parameters, leaves the bit clear, while 1.7 is stored as 1. When one ID
                        // appears twice, the later valid value wins.
                        if (stored->getStringAttribute ("ID") == id && ZanProgramManager::ReadStoredValue (*stored, value))
                        {
                            program.values[p] = value;
                            // Bit p matches parameter index p, and numParameters (35) fits the 64
                            // bits.
                            program.stored |= std::uint64_t { 1 } << p;
                        }
                    }
                }
            }
        }
        bank.numPrograms = count;
    }

    // The bank is published only once it is fully filled, and the last-seen state is recorded only
    // then, so a refused refresh is redone in full next time.
    published.store (spare);
    lastFileTime = fileTime;
    lastFileSize = fileSize;
    lastIds = std::move (ids);
    everFilled = true;
    return true;
}
