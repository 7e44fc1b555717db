#pragma once

#include <juce_core/juce_core.h>

/**
    Reading and replacing the files that hold the musician's work (the program bank, its backup, the global
    options, the velocity curves).

    A file is never written in place: the new content goes to a hidden temporary file beside it, is flushed to
    the disk, and then takes the file's place in one rename, so a reader (in this process or another) sees the
    old file or the new one, never a part of either, and a failed write leaves the old file as it was.
*/
namespace UserFile
{
/** What reading a file found. */
enum class ReadStatus
{
    ok,         ///< the whole file was read
    missing,    ///< there is no file of that name
    unreadable  ///< something is there but could not be read: no permission, an I/O error, a folder
};

/** A whole file's bytes and how the read went. */
struct ReadResult
{
    ReadStatus status = ReadStatus::missing;
    juce::MemoryBlock data; ///< the file's bytes when the status is ok
};

/** Reads the whole file, telling a missing file from one that is there but cannot be read. */
ReadResult readWhole (const juce::File& file);

/** Replaces the file's content by `size` bytes through a temporary file and a rename. False (and the file
    unchanged) when any step fails. A new file gets the permissions an existing one had, else owner read-write and
    read for the others. */
bool replaceWith (const juce::File& file, const void* data, size_t size);

/** Replaces the file by the document as the default XML text format writes it (UTF-8 declaration, two spaces of
    indentation, CR LF, attributes wrapped after 60 characters). */
bool replaceWithXml (const juce::File& file, const juce::XmlElement& root);

/** Writes all `size` bytes to an open file descriptor, going on after interrupted and partial writes; false when
    the system refuses them. */
bool writeAll (int fd, const void* data, size_t size);

/** The document in bytes that were read, or null when they hold no well-formed XML. */
std::unique_ptr<juce::XmlElement> parseXml (const juce::MemoryBlock& data);
} // namespace UserFile
