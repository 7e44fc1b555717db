/*
 * Writes a 32-bit float WAV file. The constructor opens the file and writes a header with zero
 * sizes. Each write appends raw interleaved frames and counts them. The destructor seeks back,
 * rewrites the header with the final counts, and closes the file.
 */
#include "WavWriter.h"

namespace
{
void put32 (std::FILE* f, uint32_t v)
{
    // Bytes go out lowest first, so the file is little-endian whatever the host's byte order.
    const unsigned char b[4] = { (unsigned char) v, (unsigned char) (v >> 8), (unsigned char) (v >> 16), (unsigned char) (v >> 24) };
    std::fwrite (b, 1, 4, f);
}

void put16 (std::FILE* f, uint16_t v)
{
    const unsigned char b[2] = { (unsigned char) v, (unsigned char) (v >> 8) };
    std::fwrite (b, 1, 2, f);
}
} // namespace

WavWriter::WavWriter (const std::string& path, int sampleRate, int numChannels)
    : file (std::fopen (path.c_str(), "wb")), rate (sampleRate), channels (numChannels)
{
    if (file != nullptr)
        writeHeader();
}

WavWriter::~WavWriter()
{
    if (file != nullptr)
    {
        std::fseek (file, 0, SEEK_SET);
        // The header always has the same length, so rewriting it in place leaves the frames after
        // it untouched.
        writeHeader();
        std::fclose (file);
    }
}

void WavWriter::writeHeader()
{
    // Float samples need the longer format chunk (with its empty extension size) and a fact chunk.
    const uint32_t dataBytes = (uint32_t) (framesWritten * (uint64_t) channels * 4);
    std::fwrite ("RIFF", 1, 4, file);
    // The size covers "WAVE" (4), the fmt chunk (8+18), the fact chunk (12) and the data header
    // (8). For example, 100 stereo frames give 800 data bytes and a size of 850.
    put32 (file, 4 + 26 + 12 + 8 + dataBytes);
    std::fwrite ("WAVEfmt ", 1, 8, file);
    put32 (file, 18);
    put16 (file, 3); // IEEE float
    put16 (file, (uint16_t) channels);
    put32 (file, (uint32_t) rate);
    put32 (file, (uint32_t) (rate * channels * 4));
    put16 (file, (uint16_t) (channels * 4));
    put16 (file, 32);
    put16 (file, 0);
    std::fwrite ("fact", 1, 4, file);
    put32 (file, 4);
    put32 (file, (uint32_t) framesWritten);
    std::fwrite ("data", 1, 4, file);
    put32 (file, dataBytes);
}

void WavWriter::write (const float* interleaved, int numFrames)
{
    // WAV is little-endian, as is every machine this runs on.
    std::fwrite (interleaved, sizeof (float), (size_t) numFrames * (size_t) channels, file);
    // Counts frames rather than bytes; writeHeader derives the data size from this count.
    framesWritten += (uint64_t) numFrames;
}
