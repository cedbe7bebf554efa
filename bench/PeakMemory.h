#pragma once

// The resident size of this process from /proc, for benchmarks that run a
// child per case. Not ru_maxrss: Linux keeps that across fork and exec, so
// every child would report at least the size of the program that started it.
#include <QByteArray>
#include <QFile>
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

} // namespace bench
