#pragma once
// A start as a user makes it: the workspace benchmark program launched again in the role of the
// application (see startUpChild() in bench_workspace.cpp), timed from the launch until its window
// shows the filled list. The child is told the folder and the moment of its launch in its
// environment, and prints the time on standard output.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <time.h>

#include <optional>

namespace BenchProcessStart {

constexpr const char *kFolderVar = "KAVENDA_BENCH_START_UP_FOLDER";
constexpr const char *kLaunchedVar = "KAVENDA_BENCH_START_UP_LAUNCHED_NS";

inline qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The launch to the filled list on `documents` in ms; none when the child failed. The calling
// program is one of the workspace benchmarks' program.
inline std::optional<double> startUpMs(const QString &documents)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("bench_workspace")});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFolderVar), documents);
    env.insert(QString::fromLatin1(kLaunchedVar), QString::number(monotonicNs()));
    child.setProcessEnvironment(env);
    child.start();
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    const double ms = child.readAllStandardOutput().trimmed().split('\n').last().toDouble(&ok);
    return ok ? std::optional<double>(ms) : std::nullopt;
}

} // namespace BenchProcessStart
