#pragma once

// The resident size of this process from /proc, for benchmarks that run a
// child per case. Not ru_maxrss: Linux keeps that across fork and exec, so
// every child would report at least the size of the program that started it.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace bench {

// A field of /proc/self/status in kilobytes ("VmHWM:", "VmRSS:").
inline long statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
        }
    }
    return 0;
}

// Starts a new high-water mark at the current size, so what follows can be
// told apart from what came before it.
inline bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// What a child measured, in megabytes.
struct TPeak {
    double totalMb = 0;
    double showingMb = 0; // above the size before showing; 0 when unknown
};

// In the child: the whole process's peak, the peak since resetPeak() (0 when
// that failed or was not asked for) and the size before, in kilobytes, for
// peakOfChild to read.
inline void reportPeak(long totalKb, long showingPeakKb, long beforeKb)
{
    std::printf("%ld %ld %ld\n", totalKb, showingPeakKb, beforeKb);
}

// Runs this program again with `arguments` and reads what it reported.
inline TPeak peakOfChild(const QStringList& arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    const QStringList kb = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(u' ');
    if (child.exitCode() != 0 || kb.size() != 3) {
        return {};
    }
    const double showing = kb[1].toDouble() > 0 ? (kb[1].toDouble() - kb[2].toDouble()) / 1024.0 : 0;
    return {kb[0].toDouble() / 1024.0, showing};
}

} // namespace bench
