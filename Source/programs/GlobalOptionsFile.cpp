#include "GlobalOptionsFile.h"
#include "UserFile.h"
#include "UserFileLock.h"

namespace
{
constexpr const char* rootTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

/** The keys and values of a properties document; false when the bytes are not one. */
bool readValues (const juce::MemoryBlock& bytes, juce::StringPairArray& into)
{
    const auto root = UserFile::parseXml (bytes);
    if (root == nullptr || ! root->hasTagName (rootTag))
        return false;

    for (auto* element : root->getChildWithTagNameIterator (valueTag))
    {
        const auto name = element->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;

        // A value that is itself XML is stored as a child element.
        if (auto* child = element->getFirstChildElement())
            into.set (name, child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            into.set (name, element->getStringAttribute (valueAttribute));
    }
    return true;
}
} // namespace

GlobalOptionsFile::GlobalOptionsFile (const juce::File& optionsFile, int millisecondsBeforeSaving)
    : file (optionsFile), saveDelayMs (millisecondsBeforeSaving)
{
    reload();
}

GlobalOptionsFile::~GlobalOptionsFile()
{
    stopTimer();
    saveIfNeeded();
}

juce::String GlobalOptionsFile::getValue (const juce::String& key, const juce::String& defaultValue) const
{
    const juce::ScopedLock sl (lock);
    return values.containsKey (key) ? values[key] : defaultValue;
}

bool GlobalOptionsFile::containsKey (const juce::String& key) const
{
    const juce::ScopedLock sl (lock);
    return values.containsKey (key);
}

void GlobalOptionsFile::setValue (const juce::String& key, const juce::String& value)
{
    if (key.isEmpty())
        return;

    const juce::ScopedLock sl (lock);
    if (values.containsKey (key) && values[key] == value)
        return;

    values.set (key, value);
    changedKeys.addIfNotAlreadyThere (key);
    startTimer (saveDelayMs);
}

bool GlobalOptionsFile::reload()
{
    const auto read = UserFile::readWhole (file);
    if (read.status == UserFile::ReadStatus::missing)
        return true;

    juce::StringPairArray stored (false);
    if (read.status != UserFile::ReadStatus::ok || ! readValues (read.data, stored))
        return false;

    const juce::ScopedLock sl (lock);
    for (const auto& key : changedKeys)
        stored.set (key, values[key]);
    values = stored;
    return true;
}

bool GlobalOptionsFile::save()
{
    return write (UserFileLock::timeoutForThisThread());
}

bool GlobalOptionsFile::write (int lockTimeoutMs)
{
    const juce::ScopedLock sl (lock);
    stopTimer();

    auto fail = [this] {
        saveFailed = true;
        return false;
    };

    if (! file.getParentDirectory().isDirectory())
        return fail();

    const UserFileLock fileLock (file.getSiblingFile (file.getFileName() + ".lock"), lockTimeoutMs);
    if (! fileLock.isLocked())
        return fail();

    // Start from the file as another instance may have left it; only the keys this instance changed go on top.
    // One that cannot be read is left alone. One that does not parse may still hold settings worth rescuing by
    // hand: it is kept aside before it is replaced, and without that copy it is not replaced.
    const auto read = UserFile::readWhole (file);
    if (read.status == UserFile::ReadStatus::unreadable)
        return fail();

    juce::StringPairArray merged (false);
    if (read.status == UserFile::ReadStatus::ok && ! readValues (read.data, merged)
        && ! UserFile::keepDamagedCopy (file, read.data))
        return fail();

    for (const auto& key : changedKeys)
        merged.set (key, values[key]);

    juce::XmlElement root (rootTag);
    for (int i = 0; i < merged.size(); ++i)
    {
        auto* element = root.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, merged.getAllKeys()[i]);
        element->setAttribute (valueAttribute, merged.getAllValues()[i]);
    }

    if (! UserFile::replaceWithXml (file, root))
        return fail();

    values = merged;
    changedKeys.clear();
    saveFailed = false;
    return true;
}

bool GlobalOptionsFile::saveIfNeeded()
{
    const juce::ScopedLock sl (lock);
    return changedKeys.isEmpty() || save();
}

bool GlobalOptionsFile::needsToBeSaved() const
{
    const juce::ScopedLock sl (lock);
    return ! changedKeys.isEmpty();
}

void GlobalOptionsFile::timerCallback()
{
    // Nobody waits for this save, so a lock held elsewhere is not waited for: the changes stay pending and the
    // next tick tries again.
    if (! write (0))
        startTimer (saveDelayMs);
}
