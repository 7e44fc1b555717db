#include "VelocityCurveFile.h"

namespace VelocityCurveFile
{
namespace
{
std::unique_ptr<juce::XmlElement> parseCurveFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};
    return juce::XmlDocument::parse (file);
}

bool isCurveRoot (const juce::XmlElement* root)
{
    return root != nullptr && root->getTagName().equalsIgnoreCase (rootTag);
}

juce::XmlElement* findChildNamed (juce::XmlElement& parent, const juce::String& name)
{
    for (auto* child : parent.getChildIterator())
        if (child->getStringAttribute ("Name") == name)
            return child;
    return nullptr;
}

/** Serialises edits of the file between instances and processes. */
struct FileEditLock
{
    juce::InterProcessLock lock { "CorvalaVelocityCurves" };
    bool held = lock.enter (3000);
    ~FileEditLock()
    {
        if (held)
            lock.exit();
    }
};
} // namespace

juce::StringArray readCurveNames (const juce::File& file)
{
    juce::StringArray names;
    if (auto root = parseCurveFile (file); isCurveRoot (root.get()))
        for (auto* child : root->getChildWithTagNameIterator ("Preset"))
            names.add (child->getStringAttribute ("Name"));
    return names;
}

bool saveCurve (const juce::File& file, const juce::String& name, const juce::Array<juce::Point<int>>& points)
{
    if (name.isEmpty())
        return false;

    FileEditLock editLock;
    auto root = parseCurveFile (file);
    if (root == nullptr)
    {
        // A file that exists but does not parse is somebody's work: keep it rather than write over it.
        if (file.existsAsFile() && file.getSize() > 0)
            return false;
        root = std::make_unique<juce::XmlElement> (rootTag);
    }
    if (! isCurveRoot (root.get()))
        return false;

    auto* preset = findChildNamed (*root, name);
    if (preset == nullptr)
    {
        preset = root->createNewChildElement ("Preset");
        preset->setAttribute ("Name", name);
    }

    // Keys in the text order of their indices, as the file has always had them.
    juce::StringArray keys;
    for (int i = 0; i < points.size(); ++i)
        keys.add (juce::String (i));
    keys.sort (false);

    for (const auto& key : keys)
    {
        const auto point = points[key.getIntValue()];
        auto* parameter = findChildNamed (*preset, key);
        if (parameter == nullptr)
        {
            parameter = preset->createNewChildElement ("Parameter");
            parameter->setAttribute ("Name", key);
        }
        parameter->setAttribute ("Value", juce::String (point.x) + "," + juce::String (point.y));
    }

    file.getParentDirectory().createDirectory();
    return root->writeTo (file);
}

bool deleteCurve (const juce::File& file, const juce::String& name)
{
    FileEditLock editLock;
    auto root = parseCurveFile (file);
    if (! isCurveRoot (root.get()))
        return false;

    auto* preset = findChildNamed (*root, name);
    if (preset == nullptr)
        return false;

    root->removeChildElement (preset, true);
    return root->writeTo (file);
}
} // namespace VelocityCurveFile
