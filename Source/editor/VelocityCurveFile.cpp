/*
 * Reads and edits the shared XML file of user velocity curves. Reads go through readOurDocument,
 * which yields nothing unless the whole file reads and parses with the expected root. saveCurve
 * and deleteCurve hold the lock file for their whole run, read the file afresh, change the parsed
 * tree and write it back with UserFile::replaceWithXml. Curves and their points are found by their
 * Name attribute.
 */
#include "VelocityCurveFile.h"
#include "GlobalOptionValues.h"
#include "UserFile.h"
#include "UserFileLock.h"

namespace
{
bool isOurRoot (const juce::XmlElement& root)
{
    return root.getTagName().equalsIgnoreCase (VelocityCurveFile::rootTag);
}

// Matches on the Name attribute whatever the element's tag and returns the first match, so a
// duplicate name later in the file is never reached.
juce::XmlElement* findChildNamed (const juce::XmlElement& parent, const juce::String& name)
{
    for (auto* child : parent.getChildIterator())
        if (child->getStringAttribute ("Name") == name)
            return child;

    return nullptr;
}

juce::File lockFileFor (const juce::File& file)
{
    // For VelocityCurves.xml the lock file is VelocityCurves.xml.lock in the same folder.
    return file.getSiblingFile (file.getFileName() + ".lock");
}
} // namespace

std::unique_ptr<juce::XmlElement> VelocityCurveFile::readOurDocument() const
{
    const auto read = UserFile::readWhole (file);
    if (read.status != UserFile::ReadStatus::ok)
        return {};

    auto root = UserFile::parseXml (read.data);
    return root != nullptr && isOurRoot (*root) ? std::move (root) : nullptr;
}

juce::StringArray VelocityCurveFile::getCurveNames() const
{
    juce::StringArray names;
    if (const auto root = readOurDocument())
        for (auto* preset : root->getChildWithTagNameIterator ("Preset"))
            names.add (preset->getStringAttribute ("Name"));
    return names;
}

juce::Array<juce::Point<int>> VelocityCurveFile::readCurvePoints (const juce::String& name) const
{
    juce::StringPairArray pointTexts;

    if (const auto root = readOurDocument())
    {
        if (const auto* curve = findChildNamed (*root, name))
        {
            for (auto* point : curve->getChildIterator())
            {
                const auto key = point->getStringAttribute ("Name");
                // The first Parameter with a given index wins; later duplicates are ignored.
                if (! pointTexts.containsKey (key))
                    pointTexts.set (key, point->getStringAttribute ("Value"));
            }
        }
    }

    juce::Array<juce::Point<int>> points;
    for (int k = 0; k < numPoints; ++k)
    {
        // A Value of 64,100 splits into 64 and 100 and gives the point (64, 100); indices 9 and
        // above are never looked up.
        const auto parts = juce::StringArray::fromTokens (pointTexts[juce::String (k)], ",", {});
        points.add ({ GlobalOptionValues::leadingInteger (parts[0]), GlobalOptionValues::leadingInteger (parts[1]) });
    }
    return points;
}

bool VelocityCurveFile::saveCurve (const juce::String& name, const juce::Array<juce::Point<int>>& points) const
{
    if (name.isEmpty())
        return false;

    // The lock lives until the function returns, so it covers the read, the edit and the write.
    const UserFileLock lock (lockFileFor (file));
    if (! lock.isLocked())
        return false;

    // The file as it is now, under the lock: another instance may have saved a curve since it was last read.
    const auto read = UserFile::readWhole (file);
    if (read.status == UserFile::ReadStatus::unreadable)
        return false;

    // A missing file leaves root null with no damaged copy and gets a fresh document; a file that
    // reads but does not parse is copied aside first.
    auto root = read.status == UserFile::ReadStatus::ok ? UserFile::parseXml (read.data) : nullptr;
    if (root == nullptr)
    {
        // Curves in a file that does not parse may still be rescued by hand.
        if (read.status == UserFile::ReadStatus::ok && ! UserFile::keepDamagedCopy (file, read.data))
            return false;
        root = std::make_unique<juce::XmlElement> (rootTag);
    }

    // A document of another kind is not ours to change: nothing is saved.
    if (! isOurRoot (*root))
        return false;

    auto* preset = findChildNamed (*root, name);
    if (preset == nullptr)
    {
        preset = root->createNewChildElement ("Preset");
        preset->setAttribute ("Name", name);
    }

    // Points in the text order of their indices, as the file has always held them.
    juce::StringArray keys;
    for (int k = 0; k < points.size(); ++k)
        keys.add (juce::String (k));
    // Text order matches numeric order only up to ten points: with eleven, new entries follow 0,
    // 1, 10, 2 and so on. getIntValue turns each key back into its index.
    keys.sort (false);

    for (const auto& key : keys)
    {
        const auto& point = points.getReference (key.getIntValue());
        auto* parameter = findChildNamed (*preset, key);
        if (parameter == nullptr)
        {
            parameter = preset->createNewChildElement ("Parameter");
            parameter->setAttribute ("Name", key);
        }
        parameter->setAttribute ("Value", juce::String (point.x) + "," + juce::String (point.y));
    }

    return UserFile::replaceWithXml (file, *root);
}

bool VelocityCurveFile::deleteCurve (const juce::String& name) const
{
    const UserFileLock lock (lockFileFor (file));
    if (! lock.isLocked())
        return false;

    const auto read = UserFile::readWhole (file);
    if (read.status == UserFile::ReadStatus::missing)
        return true;
    if (read.status == UserFile::ReadStatus::unreadable)
        return false;

    const auto root = UserFile::parseXml (read.data);
    // Nothing of ours to remove: the file is left untouched and the curve counts as absent.
    if (root == nullptr || ! isOurRoot (*root))
        return true;

    auto* preset = findChildNamed (*root, name);
    if (preset == nullptr)
        return true;

    root->removeChildElement (preset, true);
    return UserFile::replaceWithXml (file, *root);
}
