/*
 * Reads and replaces files with POSIX calls. readWhole stats the path to tell a missing file from
 * one that is there but out of reach, then reads it in 16384-byte chunks. replaceWith writes the
 * bytes to a temporary file made by mkstemp in the same folder, gives it the old file's permission
 * bits, syncs and closes it, then renames it over the target. replaceWithXml and keepDamagedCopy
 * both write through replaceWith, and parseXml turns bytes that were read back into a document.
 */
#include "UserFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UserFile
{
bool writeAll (int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    // write may accept fewer bytes than asked, so the loop advances by what was taken; EINTR
    // retries without advancing.
    while (size > 0)
    {
        const ssize_t written = ::write (fd, bytes, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }

        bytes += written;
        size -= (size_t) written;
    }
    return true;
}

ReadResult readWhole (const juce::File& file)
{
    ReadResult result;
    const auto path = file.getFullPathName();

    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
    {
        // Only "no such file" means missing; a folder on the path that cannot be searched, for instance, means
        // the file may well be there.
        result.status = (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::missing : ReadStatus::unreadable;
        return result;
    }

    // From here on, every early return reports unreadable, whether the path holds a folder or
    // device or the open fails.
    result.status = ReadStatus::unreadable;
    if (! S_ISREG (info.st_mode))
        return result;

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return result;

    // Bytes are appended straight into result.data, which is why the stream is flushed before the
    // block is used.
    juce::MemoryOutputStream bytes (result.data, false);
    char buffer[16384];
    bool failed = false;

    for (;;)
    {
        const ssize_t got = ::read (fd, buffer, sizeof (buffer));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            failed = true;
            break;
        }
        if (got == 0)
            break;

        bytes.write (buffer, (size_t) got);
    }

    ::close (fd);
    bytes.flush();

    // A read error partway through discards the partial bytes, so a caller never takes part of a
    // file for the whole.
    if (failed)
    {
        result.data.reset();
        return result;
    }

    result.status = ReadStatus::ok;
    return result;
}

bool replaceWith (const juce::File& file, const void* data, size_t size)
{
    const auto folder = file.getParentDirectory().getFullPathName();
    auto pattern = (folder + "/." + file.getFileName() + ".tmp-XXXXXX").toStdString();

    // mkstemp rewrites the XXXXXX in place, so pattern then holds the real path used by rename and
    // unlink. Keeping the file in the same folder keeps the rename on one file system.
    const int fd = ::mkstemp (pattern.data());
    if (fd < 0)
        return false;

    struct stat existing {};
    // Only the permission bits of an existing file are copied; a file that is not there gives
    // 0644.
    const mode_t mode = ::stat (file.getFullPathName().toRawUTF8(), &existing) == 0 ? (existing.st_mode & 07777)
                                                                                     : (mode_t) 0644;

    bool ok = ::fchmod (fd, mode) == 0
           && writeAll (fd, static_cast<const char*> (data), size)
           && ::fsync (fd) == 0;
    // close runs even after an earlier failure so the descriptor is not leaked, and a failing
    // close also fails the write.
    ok = (::close (fd) == 0) && ok;
    ok = ok && ::rename (pattern.c_str(), file.getFullPathName().toRawUTF8()) == 0;

    // On any failure the temporary file is removed and the target keeps its old content.
    if (! ok)
        ::unlink (pattern.c_str());

    return ok;
}

bool replaceWithXml (const juce::File& file, const juce::XmlElement& root)
{
    juce::MemoryOutputStream text;
    root.writeTo (text, juce::XmlElement::TextFormat());
    return replaceWith (file, text.getData(), text.getDataSize());
}

bool keepDamagedCopy (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // Empty bytes count as kept, so an empty file never blocks its replacement.
    if (bytes.isEmpty())
        return true;

    const auto keptCopy = file.getSiblingFile (file.getFileName() + ".damaged").getNonexistentSibling (true);
    return replaceWith (keptCopy, bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::MemoryBlock& data)
{
    // Empty data gives null, just like text that does not parse.
    if (data.isEmpty())
        return {};

    juce::XmlDocument document (juce::String::createStringFromData (data.getData(), (int) data.getSize()));
    return document.getDocumentElement();
}
} // namespace UserFile
