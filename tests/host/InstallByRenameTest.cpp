// The demo's install (tools/install_by_rename.sh): a host that has the installed plug-in or a model mapped keeps
// what it mapped, while the path leads to the new file.

#include "HostTestSupport.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Path of the install script under test, fixed when the tests are built.
const std::string installScript = CORVALA_INSTALL_SCRIPT;

/** A file of `size` bytes of `fill`, mapped read-only and shared as a host maps a library; unmapped on leaving. */
class MappedOldFile
{
public:
    // Writes size copies of fill, records the file's inode, and maps the file shared and
    // read-only. If open fails, mmap fails as well and isMapped reports false.
    MappedOldFile (const std::string& path, char fill, size_t size) : length (size), expected (size, fill)
    {
        std::filesystem::create_directories (std::filesystem::path (path).parent_path());
        std::ofstream (path, std::ios::binary) << expected;
        const int fd = ::open (path.c_str(), O_RDONLY);
        struct stat info {};
        ::fstat (fd, &info);
        inode = info.st_ino;
        // The mapping stays valid after the descriptor is closed, as a loaded library's does.
        address = ::mmap (nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
        ::close (fd);
    }

    ~MappedOldFile()
    {
        if (address != MAP_FAILED)
            ::munmap (address, length);
    }

    bool isMapped() const { return address != MAP_FAILED; }
    // A shared mapping shows any writes made to the same inode, so this stays true only if the
    // installer put a new file at the path instead of writing into the old one.
    bool keepsItsContent() const { return std::string ((const char*) address, length) == expected; }

    const size_t length;
    const std::string expected;
    // The inode the path had before installing; a different inode afterwards shows that the path
    // now leads to a new file.
    ino_t inode = 0;

private:
    void* address = MAP_FAILED;
};

ino_t inodeOf (const std::string& path)
{
    struct stat info {};
    // Returns 0 when the path cannot be stat'ed.
    return ::stat (path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::vector<std::string> entriesOf (const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
        names.push_back (entry.path().filename().string());
    // Sorted so that the comparison with an expected list does not depend on directory order.
    std::sort (names.begin(), names.end());
    return names;
}
} // namespace

TEST (InstallByRename, AHostKeepsThePluginItHasMapped)
{
    const auto folder = makeScratchFolder ("install-plugin");
    const auto installed = folder + "/.vst/Corvala.so";
    const MappedOldFile old (installed, 'o', 4096);
    ASSERT_TRUE (old.isMapped());

    // The script's file mode copies the built plug-in to the installed path.
    const auto result = runCommand ("'" + installScript + "' file '" + pluginSo + "' '" + installed + "'");
    ASSERT_EQ (result.exitCode, 0) << result.output;

    EXPECT_EQ (readBytes (installed), readBytes (pluginSo));
    EXPECT_NE (inodeOf (installed), old.inode) << "the installed file was rewritten in place";
    EXPECT_TRUE (old.keepsItsContent()) << "the code a host has mapped changed under it";
    // The installed copy must carry the built file's permission bits.
    EXPECT_EQ (std::filesystem::status (installed).permissions(), std::filesystem::status (pluginSo).permissions());
    // Only the plug-in may remain in the folder, so no temporary file from the install was left
    // beside it.
    EXPECT_EQ (entriesOf (folder + "/.vst"), std::vector<std::string> { "Corvala.so" }) << "a temporary file was left";
}

TEST (InstallByRename, AHostKeepsTheModelsItHasOpenAndTheArchiveReplacesThem)
{
    const auto folder = makeScratchFolder ("install-models");
    const auto userData = folder + "/.config/Orvanta/Corvala";
    const auto models = userData + "/ZanCorvalaDataFiles2025";
    // A mapped model and a mapped version file, both of which the archive replaces.
    const MappedOldFile oldModel (models + "/ZanCorvala2025_Type1.bin", 'm', 4096);
    const MappedOldFile oldVersion (models + "/CorvalaDataVers.txt", 'v', 3);
    ASSERT_TRUE (oldModel.isMapped() && oldVersion.isMapped());
    // A file beside the models folder that the archive does not contain; it must survive the
    // unzip.
    std::ofstream (userData + "/Corvala.globals") << "kept";

    // CORVALA_DATA_DIR is a string literal, joined to its neighbouring literals at compile time.
    const auto result = runCommand ("'" + installScript + "' unzip '" CORVALA_DATA_DIR "/CorvalaData.zip' '" + userData + "'");
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const std::string built = std::string (CORVALA_DATA_DIR) + "/ZanCorvalaDataFiles2025/";
    // Every file the archive brings must match the built one byte for byte.
    for (const char* name : { "ZanCorvala2025_Type1.bin", "ZanCorvala2025_Type2.bin", "ZanCorvala2025_Type5.bin",
                              "CorvalaDataVers.txt" })
        EXPECT_EQ (readBytes (models + "/" + name), readBytes (built + name)) << name;
    // Only the model's inode is compared; the version file is checked through its old content
    // alone.
    EXPECT_NE (inodeOf (models + "/ZanCorvala2025_Type1.bin"), oldModel.inode);
    EXPECT_TRUE (oldModel.keepsItsContent()) << "a model a host has open changed under it";
    EXPECT_TRUE (oldVersion.keepsItsContent());
    EXPECT_EQ (readBytes (userData + "/Corvala.globals"), "kept");
    // The temporary extraction folder must be gone, leaving only the globals file and the models
    // folder.
    EXPECT_EQ (entriesOf (userData), (std::vector<std::string> { "Corvala.globals", "ZanCorvalaDataFiles2025" }))
        << "the temporary folder was left";
}
