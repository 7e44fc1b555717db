#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The velocity-curve file "VelocityCurves.xml": the user's own curves, each a "Preset" element with a "Name" and
    nine "Parameter" children whose "Name" is the point's index ("0" to "8") and whose "Value" is "input,output".

    Every instance of the plug-in shares the file. Saving and deleting take an inter-process lock on a lock file
    beside it (file + ".lock"), read the file again under the lock, edit what they read and write it back through
    a temporary file and a rename; both report a failed write. A file that is there but cannot be read is never
    replaced, and one that does not parse is kept beside it as ".damaged" before a save starts a new one.
*/
class VelocityCurveFile
{
public:
    /** Tag of the root element, the file's own name. */
    static constexpr const char* rootTag = "VelocityCurves.xml";

    /** The number of points a curve has. */
    static constexpr int numPoints = 9;

    /** Works on the file at that path. */
    explicit VelocityCurveFile (juce::File curveFile) : file (std::move (curveFile)) {}

    /** The names of the user curves, in file order; none when the file is missing, unreadable or not ours. */
    juce::StringArray getCurveNames() const;

    /** The nine points of the first curve with that name; a point the file lacks (or every point, when there is no
        such curve) is (0, 0). */
    juce::Array<juce::Point<int>> readCurvePoints (const juce::String& name) const;

    /** Stores the points under that name, in place when the curve exists, else as a new last curve. False when
        nothing was saved: an empty name, a file that cannot be read or has a root of another kind, a failed
        write. */
    bool saveCurve (const juce::String& name, const juce::Array<juce::Point<int>>& points) const;

    /** Removes the first curve with that name. True when the file holds no such curve afterwards (also when it
        had none); false when the file could not be read or written. */
    bool deleteCurve (const juce::String& name) const;

    /** The file. */
    const juce::File& getFile() const noexcept { return file; }

private:
    std::unique_ptr<juce::XmlElement> readOurDocument() const;

    juce::File file;
};
