#pragma once

// Running a benchmark's work in a forked child, so its peak resident size is its own.

#include <QElapsedTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

// A line of /proc/self/status ("VmHWM", "VmRSS") in MiB.
inline double procStatusMiB(const char *key)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kib = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
            kib = std::atof(line + n + 1);
            break;
        }
    }
    std::fclose(f);
    return kib / 1024.0;
}

struct ChildRun
{
    bool ok = false;
    double seconds = 0;
    double peakMiB = 0;
    // Whatever the work counted (notes written, files read, ...).
    double count = 0;
};

// Runs `work` in a forked child; its result, time, count and the child's peak resident size come back.
inline ChildRun inChild(const std::function<bool(double &count)> &work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ChildRun run;
        QElapsedTimer timer;
        timer.start();
        run.ok = work(run.count);
        run.seconds = double(timer.nsecsElapsed()) / 1e9;
        run.peakMiB = procStatusMiB("VmHWM");
        [[maybe_unused]] const ssize_t written = ::write(fds[1], &run, sizeof run);
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildRun run;
    if (pid < 0 || ::read(fds[0], &run, sizeof run) != ssize_t(sizeof run))
        run = {};
    ::close(fds[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return run;
}

inline ChildRun inChild(const std::function<bool()> &work)
{
    return inChild([&work](double &) { return work(); });
}
