// corvala-build-instruments: synthesises the three piano models and writes them, with the data-version text,
// into the data-file folder under the given output folder, exactly as the data archive lays them out.

#include "PianoModel.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
    const char* const dataFolderName = "ZanCorvalaDataFiles2025";
    const char* const versionFileName = "CorvalaDataVers.txt";

    // The data version the files carry; a newer version text on the server offers an update.
    const char* const dataVersion = "2025.1";

    bool writeText (const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out << text;
        return static_cast<bool> (out);
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: corvala-build-instruments OUTPUT_FOLDER\n");
        return 2;
    }

    const auto started = std::chrono::steady_clock::now();
    const std::filesystem::path folder = std::filesystem::path (argv[1]) / dataFolderName;
    std::error_code error;
    std::filesystem::create_directories (folder, error);

    if (error)
    {
        std::fprintf (stderr, "error: cannot create %s: %s\n", folder.string().c_str(), error.message().c_str());
        return 1;
    }

    for (const auto& voicing : PianoModel::factoryVoicings())
    {
        const auto path = folder / voicing.fileName;
        const auto description = PianoModel::describe (voicing);
        const auto failure = TestData::DataFileWriter::writeFile (path.string(), description);

        if (! failure.empty())
        {
            std::fprintf (stderr, "error: %s: %s\n", path.string().c_str(), failure.c_str());
            return 1;
        }

        std::printf ("%s: %s, %zu zones, %zu samples, %lld bytes\n", path.string().c_str(), voicing.title.c_str(),
                     description.zones.size(), description.samples.size(),
                     static_cast<long long> (std::filesystem::file_size (path)));
    }

    if (! writeText (folder / versionFileName, dataVersion))
    {
        std::fprintf (stderr, "error: cannot write %s\n", (folder / versionFileName).string().c_str());
        return 1;
    }

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf ("data version %s, built in %.2f s\n", dataVersion, seconds);
    return 0;
}
