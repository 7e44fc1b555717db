#include "ZanDataArchiveUnpacker.h"

#include "WLF_DataKeys.h"
#include "WLF_SharedInstruments.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
juce::Result refuse (const juce::String& why) { return juce::Result::fail ("The archive is refused: " + why); }

// Copies one entry to target, at most limit bytes; the count must match what the archive announced.
juce::Result extractEntry (juce::ZipFile& zip, int index, const juce::File& target, juce::int64 announced)
{
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
    if (in == nullptr)
        return refuse ("an entry cannot be read");

    juce::FileOutputStream out (target);
    if (! out.openedOk())
        return juce::Result::fail ("Cannot write " + target.getFullPathName());

    juce::HeapBlock<char> buffer (65536);
    juce::int64 written = 0;
    for (;;)
    {
        const int n = in->read (buffer.get(), 65536);
        if (n <= 0)
            break;
        written += n;
        if (written > announced)
            return refuse ("an entry is larger than announced");
        if (! out.write (buffer.get(), (size_t) n))
            return juce::Result::fail ("Cannot write " + target.getFullPathName());
    }
    out.flush();
    if (out.getStatus().failed())
        return juce::Result::fail ("Cannot write " + target.getFullPathName());
    if (written != announced)
        return refuse ("an entry is truncated");
    return juce::Result::ok();
}

bool isUnsafeName (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('/') || name.containsChar ('\\') || name.containsChar (':'))
        return true;

    juce::StringArray parts;
    parts.addTokens (name, "/", "");
    for (const auto& part : parts)
        if (part == ".." || part == ".")
            return true;

    for (auto c : name)
        if (c < 0x20)
            return true;
    return false;
}
} // namespace

juce::Result ZanDataArchiveUnpacker::unpack (const juce::File& archive, const juce::File& userDataFolder,
                                             const Layout& layout, const FileCheck& checkDataFile)
{
    if (! archive.existsAsFile())
        return juce::Result::fail ("The downloaded file is missing");

    juce::ZipFile zip (archive);
    if (zip.getNumEntries() == 0)
        return refuse ("it is damaged or empty");

    // First the whole table of contents: nothing is written unless every entry is one we expect.
    juce::StringArray expected;
    for (const auto& name : layout.dataFiles)
        expected.add (layout.dataFolderName + name);
    expected.add (layout.dataFolderName + layout.versionFileName);

    juce::Array<int> fileEntries;
    juce::StringArray seen;
    juce::int64 total = 0;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        const auto name = entry->filename;

        if (entry->isSymbolicLink)
            return refuse ("it holds a symbolic link");
        if (isUnsafeName (name))
            return refuse ("it holds the path " + name.quoted());
        if (name == layout.dataFolderName)
            continue;
        if (! expected.contains (name))
            return refuse ("it holds the unexpected file " + name.quoted());
        if (seen.contains (name))
            return refuse ("it holds " + name.quoted() + " twice");

        const auto limit = name.endsWith (layout.versionFileName) ? maxVersionBytes : maxEntryBytes;
        if (entry->uncompressedSize < 0 || entry->uncompressedSize > limit)
            return refuse (name.quoted() + " is too large");
        total += entry->uncompressedSize;
        if (total > maxTotalBytes)
            return refuse ("it is too large");

        seen.add (name);
        fileEntries.add (i);
    }

    for (const auto& name : expected)
        if (! seen.contains (name))
            return refuse ("it lacks " + name.quoted());

    const auto dataFolder = userDataFolder.getChildFile (layout.dataFolderName);
    if (dataFolder.isSymbolicLink() || (dataFolder.exists() && ! dataFolder.isDirectory()))
        return refuse ("the data folder is not a plain folder");

    // Unpack beside the data folder (the same file system, so the files are renamed into place), in a folder
    // that is this unpacking's alone: another instance may unpack at the same moment, and a name chosen first and
    // created afterwards (the framework's createDirectory also succeeds on a folder that is already there) could
    // give both the same folder.
    if (! userDataFolder.createDirectory())
        return juce::Result::fail ("Cannot create " + userDataFolder.getFullPathName());
    auto stagingName = userDataFolder.getChildFile (".unpacking-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (stagingName.data()) == nullptr)
        return juce::Result::fail ("Cannot create a folder in " + userDataFolder.getFullPathName());
    const juce::File staging { juce::String (stagingName) };

    struct RemoveStaging
    {
        juce::File folder;
        ~RemoveStaging() { folder.deleteRecursively(); }
    } removeStaging { staging };

    for (int index : fileEntries)
    {
        const auto* entry = zip.getEntry (index);
        const auto target = staging.getChildFile (entry->filename.fromLastOccurrenceOf ("/", false, false));
        const auto extracted = extractEntry (zip, index, target, entry->uncompressedSize);
        if (extracted.failed())
            return extracted;
    }

    // The version text is read and compared as text later: it must be plain UTF-8.
    {
        juce::MemoryBlock version;
        staging.getChildFile (layout.versionFileName).loadFileAsData (version);
        if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (version.getData()), (int) version.getSize())
            || std::memchr (version.getData(), 0, version.getSize()) != nullptr)
            return refuse ("the version text is not text");
    }

    if (checkDataFile != nullptr)
        for (const auto& name : layout.dataFiles)
            if (const auto why = checkDataFile (staging.getChildFile (name)); why.isNotEmpty())
                return refuse (name.quoted() + " does not load: " + why);

    // Another instance may create the folder at the same moment: what counts is that it is there afterwards.
    if (! dataFolder.createDirectory() && ! dataFolder.isDirectory())
        return juce::Result::fail ("Cannot create " + dataFolder.getFullPathName());

    // The version text goes last: until it is in place a new check still offers this download.
    auto order = layout.dataFiles;
    order.add (layout.versionFileName);
    for (const auto& name : order)
    {
        const auto target = dataFolder.getChildFile (name);
        if (target.isDirectory())
            target.deleteRecursively();
        // rename replaces the old file in one step (a link in the way is replaced, not followed).
        if (::rename (staging.getChildFile (name).getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
            return juce::Result::fail ("Cannot replace " + target.getFullPathName());
    }

    return juce::Result::ok();
}

juce::String ZanDataArchiveUnpacker::checkWithEngineLoader (const juce::File& dataFile)
{
    // Decoded as a load decodes it, but kept by nobody: the file is about to move, and a copy held under the
    // unpacking folder's path would stay in memory until the process's last player goes.
    const auto result = WLF_SharedInstruments::DecodeUnshared (dataFile.getFullPathName().toStdString(),
                                                               WLF::DataKeys::instrumentId);
    return result.instrument != nullptr ? juce::String()
                                        : juce::String (result.error.empty() ? std::string ("unknown fault") : result.error);
}
