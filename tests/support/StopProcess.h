#pragma once

#include <QProcess>

// Ends a helper process the test started: asked first, killed if it takes
// longer than graceMs.
inline void StopProcess(QProcess& process, int graceMs = 3000)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(3000);
    }
}
