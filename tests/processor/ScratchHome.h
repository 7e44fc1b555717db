#pragma once

#include "support/DataFileWriter.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

/**
    A fresh home, settings and temporary folder for the lifetime of the object: a processor constructed meanwhile
    reads and writes its user data (~/.config/Orvanta/Corvala/) there and nowhere else, and reaches no server.
    The previous values come back afterwards. Create it before any processor.
*/
class ScratchHome
{
public:
    ScratchHome()
    {
        for (auto* name : { "HOME", "XDG_CONFIG_HOME", "TMPDIR", "CORVALA_SERVER_URL" })
            if (const char* value = std::getenv (name))
                saved.push_back ({ name, std::string (value) });
            else
                saved.push_back ({ name, std::nullopt });

        std::string pattern = (std::filesystem::temp_directory_path() / "corvala-processor-XXXXXX").string();
        std::vector<char> buffer (pattern.begin(), pattern.end());
        buffer.push_back (0);
        if (::mkdtemp (buffer.data()) != nullptr)
            folder = buffer.data();

        root = juce::File (folder);
        std::filesystem::create_directories (folder + "/tmp");
        ::setenv ("HOME", folder.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
        ::setenv ("TMPDIR", (folder + "/tmp").c_str(), 1);
        ::setenv ("CORVALA_SERVER_URL", "", 1);
    }

    ~ScratchHome()
    {
        for (const auto& [name, value] : saved)
        {
            if (value)
                ::setenv (name.c_str(), value->c_str(), 1);
            else
                ::unsetenv (name.c_str());
        }

        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    ScratchHome (const ScratchHome&) = delete;
    ScratchHome& operator= (const ScratchHome&) = delete;

    /** Where a processor keeps its data files, below the home folder. */
    static constexpr const char* dataFileFolder = "/.config/Orvanta/Corvala/ZanCorvalaDataFiles2025/";

    /** The user data folder inside the scratch home, ending with "/". */
    juce::String userDataFolder() const { return root.getFullPathName() + "/.config/Orvanta/Corvala/"; }

    /** A file in the user data folder. */
    juce::File userDataFile (const juce::String& name) const { return juce::File (userDataFolder() + name); }

    /** Writes an instrument as a data file (piano type 0's by default); empty on success, else the reason. */
    std::string writeInstrument (const TestData::DataFileDescription& description,
                                 const std::string& fileName = "ZanCorvala2025_Type1.bin") const
    {
        std::filesystem::create_directories (folder + dataFileFolder);
        return TestData::DataFileWriter::writeFile (folder + dataFileFolder + fileName, description);
    }

    /** The scratch home folder. */
    std::string folder;

    /** The same folder, for the framework's file functions. */
    juce::File root;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};
