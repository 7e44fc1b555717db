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

/** Keeps the bytes of a file that was read and does not parse beside it, as the file's name + ".damaged", so that
    the work in them can be repaired by hand. The name is one that no earlier kept copy, nor any other file, has
    ("Corvala.programs(2).damaged" when "Corvala.programs.damaged" is there), so no copy is ever overwritten; hold
    the file's lock meanwhile, so that two instances do not pick the same name. Empty bytes hold nothing and are not
    kept (true). False when the copy could not be written: the file must then not be replaced. */
bool keepDamagedCopy (const juce::File& file, const juce::MemoryBlock& bytes);

/** The document in bytes that were read, or null when they hold no well-formed XML. */
std::unique_ptr<juce::XmlElement> parseXml (const juce::MemoryBlock& data);
} // namespace UserFile
