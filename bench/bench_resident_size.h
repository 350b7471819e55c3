#pragma once

// The process's resident size now, in MiB (from /proc/self/statm).

#include <unistd.h>

#include <fstream>

inline double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
