#pragma once

#include <juce_graphics/juce_graphics.h>

/** Writes an image as a PNG file through a temporary file beside it and a rename, so a failed write never
    leaves a half-written picture under the real name. */
inline bool writePngFile (const juce::File& file, const juce::Image& image)
{
    const auto temporary = file.getSiblingFile (file.getFileName() + ".tmp");
    {
        juce::FileOutputStream out (temporary);
        if (! out.openedOk())
            return false;
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat png;
        if (! png.writeImageToStream (image, out))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.moveFileTo (file);
}
