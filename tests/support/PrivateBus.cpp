/*
 * Runs a private dbus-daemon for one test. The constructor writes a bus configuration into a
 * temporary folder, starts the daemon on it and reads the address the daemon prints. If a step
 * fails, it records why in FError and stops there. The destructor stops the daemon, and since FDir
 * is declared first, the folder is removed only after that.
 */
#include "tests/support/PrivateBus.h"

#include <QElapsedTimer>
#include <QFile>

#include "tests/support/StopProcess.h"

namespace {

// A session bus with no service directories, so nothing is activated.
QByteArray Configuration(const QString& socketDir)
{
    // The folder goes into a unix:dir= listen address, percent-encoded except for '/'. The policy
    // lets any client own any name and send to any destination.
    return QByteArrayLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n  <type>session</type>\n  <listen>unix:dir=")
        + socketDir.toUtf8().toPercentEncoding("/")
        + QByteArrayLiteral("</listen>\n  <auth>EXTERNAL</auth>\n"
                            "  <policy context=\"default\">\n"
                            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                            "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
                            "  </policy>\n</busconfig>\n");
}

} // namespace

TPrivateBus::TPrivateBus()
{
    const QString config = FDir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!FDir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(Configuration(FDir.path())) < 0) {
        FError = QStringLiteral("cannot write the bus configuration");
        return;
    }
    file.close();
    FDaemon.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--print-address"});
    if (!FDaemon.waitForStarted(5000)) {
        FError = QStringLiteral("dbus-daemon cannot be started (scripts/install-deps.sh installs it): ")
            + FDaemon.errorString();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // Polls in 100 ms steps until the first printed line is complete, 5 s have passed or the
    // daemon has exited, so a daemon that dies early ends the wait at once.
    while (!FDaemon.canReadLine() && clock.elapsed() < 5000 && FDaemon.state() == QProcess::Running) {
        FDaemon.waitForReadyRead(100);
    }
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    if (FAddress.isEmpty()) {
        FError = QStringLiteral("dbus-daemon printed no address: ")
            + QString::fromLocal8Bit(FDaemon.readAllStandardError());
    }
}

TPrivateBus::~TPrivateBus()
{
    StopProcess(FDaemon);
}
