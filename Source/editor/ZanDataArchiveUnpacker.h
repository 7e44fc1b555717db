#pragma once

#include <juce_core/juce_core.h>
#include <functional>

/**
    Unpacks the downloaded data archive into the user data folder, trusting nothing in it.

    Only the expected names are taken: every entry must be the data-file folder itself or one of the expected
    files in it. Symbolic links, absolute paths, paths that leave the folder, unknown or repeated names and
    entries above the size limits refuse the whole archive. The files are first written to a temporary folder
    beside the data-file folder, checked (sizes as announced, each data file through `checkDataFile`), and only
    then renamed into place, the data files first and the version text last. A refused archive leaves the old
    data as it was.
*/
class ZanDataArchiveUnpacker
{
public:
    /** Checks one unpacked data file; returns an empty text when it is good, otherwise why it is not. */
    using FileCheck = std::function<juce::String (const juce::File&)>;

    /** What the archive must hold. */
    struct Layout
    {
        juce::String dataFolderName;    ///< the data-file folder, ending with "/"
        juce::StringArray dataFiles;    ///< the data files' names inside that folder
        juce::String versionFileName;   ///< the version text's name inside that folder
    };

    /** Unpacks archive into userDataFolder. */
    static juce::Result unpack (const juce::File& archive, const juce::File& userDataFolder, const Layout& layout,
                                const FileCheck& checkDataFile);

    /** Decodes a data file with the engine loader's checks, keeping nothing: empty when it would load,
        otherwise the loader's reason. */
    static juce::String checkWithEngineLoader (const juce::File& dataFile);

    /** Size limits: one entry, all entries together, the version text. */
    static constexpr juce::int64 maxEntryBytes = 64 * 1024 * 1024;
    static constexpr juce::int64 maxTotalBytes = 256 * 1024 * 1024;
    static constexpr juce::int64 maxVersionBytes = 256;
};
