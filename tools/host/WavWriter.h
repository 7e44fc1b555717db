#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

/** Writes interleaved 32-bit float frames to a WAV file, fixing the header sizes when it closes. */
class WavWriter
{
public:
    WavWriter (const std::string& path, int sampleRate, int numChannels);
    ~WavWriter();

    bool isOpen() const { return file != nullptr; }
    void write (const float* interleaved, int numFrames);

private:
    void writeHeader();

    std::FILE* file = nullptr;
    int rate = 44100;
    int channels = 2;
    uint64_t framesWritten = 0;
};
