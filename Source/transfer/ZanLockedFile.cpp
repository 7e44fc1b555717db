#include "ZanLockedFile.h"

#include "UserFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Another instance's clean-up may delete a file in the moment between its creation and its lock: then a new one
// is made. It cannot happen twice in a row unless something keeps deleting the folder's files.
constexpr int maxCreateAttempts = 4;

/** True when path still names the file open on fd (it was not deleted or replaced meanwhile). */
bool isStillAt (int fd, const char* path)
{
    struct stat opened {}, named {};
    return ::fstat (fd, &opened) == 0 && ::lstat (path, &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}
} // namespace

ZanLockedFile::ZanLockedFile (const juce::File& lockedFile, int descriptor) : file (lockedFile), fd (descriptor) {}

std::unique_ptr<ZanLockedFile> ZanLockedFile::create (const juce::File& target)
{
    const auto path = target.getFullPathName();
    for (int attempt = 0; attempt < maxCreateAttempts; ++attempt)
    {
        // Not emptied on opening: the file may be another holder's, which only its lock tells.
        const int descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (descriptor < 0)
            return nullptr;

        // flock, not fcntl locks: a flock belongs to the open file, so two instances in one process exclude each
        // other as two processes do.
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0 && isStillAt (descriptor, path.toRawUTF8()))
        {
            if (::ftruncate (descriptor, 0) == 0)
                return std::unique_ptr<ZanLockedFile> (new ZanLockedFile (target, descriptor));
            ::close (descriptor);
            return nullptr;
        }
        ::close (descriptor);
    }
    return nullptr;
}

ZanLockedFile::~ZanLockedFile()
{
    if (fd >= 0)
        ::close (fd); // releases the lock
}

bool ZanLockedFile::write (const void* data, size_t numBytes)
{
    return UserFile::writeAll (fd, data, numBytes);
}

void ZanLockedFile::remove()
{
    // Once this file has been deleted by its owner, a later download may have made a new one of the same name:
    // that one is not ours to delete.
    const auto path = file.getFullPathName();
    if (fd >= 0 && isStillAt (fd, path.toRawUTF8()))
        ::unlink (path.toRawUTF8());
}

int ZanLockedFile::removeLeftovers (const juce::File& folder, const juce::String& pattern)
{
    int removed = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, pattern, juce::File::findFiles))
    {
        const auto path = entry.getFile().getFullPathName();
        const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (descriptor < 0)
            continue;
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0 && isStillAt (descriptor, path.toRawUTF8())
            && ::unlink (path.toRawUTF8()) == 0)
            ++removed;
        ::close (descriptor);
    }
    return removed;
}
