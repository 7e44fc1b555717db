/*
 * Helpers for the host tests: they run shell commands and capture their combined output and exit
 * status, parse "key: value" output, write single-track MIDI files, read back float WAV renders,
 * and make scratch folders. Each scratch folder made here is recorded in one process-wide registry
 * and removed when the test process exits, so a test that fails part way still leaves nothing
 * behind. Homes are built on a scratch folder, with either sine test instruments or full copies of
 * the built models. inHome prefixes a command so that the child sees that folder as its home, its
 * config folder and its temporary folder.
 */
#include "HostTestSupport.h"
#include "processor/ProcessorTestSupport.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

CommandResult runCommand (const std::string& commandLine)
{
    CommandResult result;
    // Appending 2>&1 merges the child's stderr into the pipe; if popen fails, the result keeps
    // exit code -1 and empty output.
    FILE* pipe = popen ((commandLine + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;

    std::array<char, 4096> buffer {};
    size_t n = 0;
    // fread returns 0 only at end of file or on error, so the loop reads until the child closes
    // its output.
    while ((n = fread (buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append (buffer.data(), n);

    const int status = pclose (pipe);
    // A child ended by a signal has no exit status, so it reports -1, the same as a failed popen.
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return result;
}

std::map<std::string, std::string> parseKeyValues (const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines (text);
    std::string line;
    while (std::getline (lines, line))
    {
        // The line is split at the first ": ", so a value may itself contain ": ", and lines
        // without it are skipped; emplace leaves an existing key alone, so the first line for a
        // key wins.
        const auto colon = line.find (": ");
        if (colon != std::string::npos)
            values.emplace (line.substr (0, colon), line.substr (colon + 2));
    }
    return values;
}

namespace
{
void putBE (std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    // Most significant byte first: 480 in two bytes is pushed as 0x01 then 0xE0.
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back ((uint8_t) (v >> (8 * i)));
}

void putVarLen (std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t groups[5];
    int n = 0;
    // MIDI variable-length quantity: 7-bit groups are collected from the low end, then emitted
    // high first with the top bit set on all but the last. For 960 the groups are 0x40 and 7,
    // pushed as 0x87 0x40; zero still yields one byte, and five groups are enough for any 32-bit
    // value.
    do
    {
        groups[n++] = v & 0x7f;
        v >>= 7;
    } while (v != 0);
    while (n-- > 0)
        out.push_back ((uint8_t) (groups[n] | (n > 0 ? 0x80 : 0)));
}
} // namespace

void writeMidiFile (const std::string& path, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& events)
{
    std::vector<uint8_t> track;
    uint32_t last = 0;
    for (const auto& [tick, bytes] : events)
    {
        // Events must come in nondecreasing tick order, because the delta is an unsigned
        // difference and an earlier tick would wrap to a huge delay.
        putVarLen (track, tick - last);
        last = tick;
        track.insert (track.end(), bytes.begin(), bytes.end());
    }
    // An end-of-track meta event at zero delta closes the track.
    putVarLen (track, 0);
    track.insert (track.end(), { 0xff, 0x2f, 0x00 });

    std::vector<uint8_t> file { 'M', 'T', 'h', 'd' };
    // Header chunk: length 6, format 0, one track, 480 ticks per quarter.
    putBE (file, 6, 4);
    putBE (file, 0, 2);
    putBE (file, 1, 2);
    putBE (file, 480, 2);
    file.insert (file.end(), { 'M', 'T', 'r', 'k' });
    // The track length is known only after the whole track is built, which is why the track goes
    // into its own buffer first.
    putBE (file, (uint32_t) track.size(), 4);
    file.insert (file.end(), track.begin(), track.end());

    // Write errors are not reported to the caller.
    std::ofstream (path, std::ios::binary).write ((const char*) file.data(), (std::streamsize) file.size());
}

std::string readBytes (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    // An unopened stream yields no characters, so an unreadable file gives an empty string.
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

std::vector<float> readFloatWav (const std::string& path, int& channels, int& sampleRate)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<uint8_t> data ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    // Reads 2 or 4 bytes little-endian; every caller checks the bounds before using it.
    auto le = [&] (size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | data[at + (size_t) i];
        return v;
    };

    // A file too short for a RIFF header, or one without the RIFF and WAVE tags, gives an empty
    // result and leaves channels and sampleRate untouched.
    if (data.size() < 12 || std::memcmp (data.data(), "RIFF", 4) != 0 || std::memcmp (data.data() + 8, "WAVE", 4) != 0)
        return {};

    // Walk the chunks: the format chunk says what the data chunk holds.
    bool isFloat32 = false;
    for (size_t at = 12; at + 8 <= data.size();)
    {
        const size_t size = le (at + 4, 4);
        const size_t body = at + 8;
        if (std::memcmp (data.data() + at, "fmt ", 4) == 0 && body + 16 <= data.size())
        {
            // Format tag 3 is IEEE float and the bits per sample sit at byte 14, so only 32-bit
            // float qualifies; a data chunk seen before such a format chunk is skipped.
            isFloat32 = le (body, 2) == 3 && le (body + 14, 2) == 32;
            channels = (int) le (body + 2, 2);
            sampleRate = (int) le (body + 4, 4);
        }
        else if (std::memcmp (data.data() + at, "data", 4) == 0 && isFloat32)
        {
            // A data chunk that claims more than the file holds is cut to the bytes present, and
            // the division by 4 drops a trailing partial sample.
            const size_t bytes = std::min (size, data.size() - body);
            std::vector<float> samples (bytes / 4);
            std::memcpy (samples.data(), data.data() + body, samples.size() * 4);
            return samples;
        }
        // Chunk bodies are padded to an even length, so a chunk of size 5 moves the walk on by 6
        // bytes.
        at = body + size + (size & 1);
    }
    return {};
}

std::string threadCheckOptionsForExitWithPluginOpen()
{
    const char* options = std::getenv ("TSAN_OPTIONS");
    // Keeps whatever TSAN_OPTIONS the caller set and appends the two settings after them.
    return std::string (options != nullptr ? options : "") + " exitcode=0 report_thread_leaks=0";
}

namespace
{
/** The scratch folders this test process made; they go when it ends (a host test renders megabytes of audio and
    unpacks whole homes). A child forked from it ends without touching them. */
struct ScratchFolders
{
    std::mutex lock;
    std::vector<std::string> paths;
    // Recorded when the registry is built; a forked child inherits the object and may run its
    // destructor at exit, and this pid lets the destructor see that the child is not the owner.
    const pid_t owner = getpid();

    ~ScratchFolders()
    {
        if (getpid() != owner)
            return;
        // Errors go into this code instead of being thrown, because an exception escaping a
        // destructor during exit would terminate the process.
        std::error_code ignored;
        for (const auto& path : paths)
            std::filesystem::remove_all (path, ignored);
    }
};

ScratchFolders& scratchFolders()
{
    // A function-local static, built on first use and destroyed at normal process exit.
    static ScratchFolders folders;
    return folders;
}
} // namespace

std::string inHome (const std::string& home)
{
    // The empty CORVALA_SERVER_URL assignment and the trailing space let the caller append the
    // command directly; each path sits inside single quotes.
    return "HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' TMPDIR='" + home + "' CORVALA_SERVER_URL= ";
}

std::string makeScratchFolder (const std::string& name)
{
    auto& folders = scratchFolders();
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr ? tmp : "/tmp") + "/corvala-" + name + "-XXXXXX";
    std::vector<char> buffer (pattern.begin(), pattern.end());
    // mkdtemp writes into its argument, so it needs a writable, NUL-terminated copy of the
    // pattern.
    buffer.push_back (0);
    // On failure nothing is registered and the caller gets an empty path.
    if (mkdtemp (buffer.data()) == nullptr)
        return {};
    // Only the registry is locked, because mkdtemp itself makes each name unique.
    const std::lock_guard<std::mutex> hold (folders.lock);
    folders.paths.emplace_back (buffer.data());
    return folders.paths.back();
}

std::string makeHomeWithTestInstruments (const std::string& name)
{
    const auto home = makeScratchFolder (name);
    if (home.empty())
        return {};
    const auto dataFolder = home + ProcessorTest::dataFileFolder;
    std::filesystem::create_directories (dataFolder);
    // Each of the three model files gets the same sine instrument. A non-empty return from
    // writeFile aborts the setup, and the half-made home is still removed at exit because it is
    // registered.
    for (auto* file : { "ZanCorvala2025_Type1.bin", "ZanCorvala2025_Type2.bin", "ZanCorvala2025_Type5.bin" })
        if (! TestData::DataFileWriter::writeFile (dataFolder + file, ProcessorTest::makeSineInstrument()).empty())
            return {};
    return home;
}

void installPianoModels (const std::string& home)
{
    const auto folder = std::filesystem::path (home) / ".config/Orvanta/Corvala/ZanCorvalaDataFiles2025";
    std::filesystem::create_directories (folder);
    // The copy is recursive and overwrites, so a second call on the same home refreshes the files
    // instead of failing.
    std::filesystem::copy (std::filesystem::path (CORVALA_DATA_DIR) / "ZanCorvalaDataFiles2025", folder,
                           std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}
