#pragma once

#include <string>

/** How `instances` runs: this many threads, each with an instance of its own, all starting at the same moment. */
struct ParallelInstancesOptions
{
    std::string plugin;
    int threads = 20;
    int rounds = 1;
    double rate = 44100.0;
    int block = 256;
    int blocks = 64;
};

/** Opens, switches on, renders and closes one instance on each of `threads` threads at once, `rounds` times over;
    prints one line a round: the instances that could not be loaded, rendered silence or anything not finite. */
int runParallelInstances (const ParallelInstancesOptions& options);
