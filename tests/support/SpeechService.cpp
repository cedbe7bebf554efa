/*
 * Starts a private PulseAudio server and then speech-dispatcher in one temporary folder, checking
 * each by waiting for its socket file. It then points this process at both through PULSE_SERVER
 * and SPEECHD_ADDRESS. When a step fails, its reason goes into FError and the later steps do not
 * run. Recording runs parec on the null sink's monitor, and SampleAt and PeakOf read the captured
 * 16-bit samples.
 */
#include "tests/support/SpeechService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cstdlib>

#include "tests/support/StopProcess.h"
#include "tests/support/WaitFor.h"

namespace {

constexpr int kStartLimitMs = 10000;

bool WaitForFile(const QString& path)
{
    return WaitFor([&] { return QFileInfo::exists(path); }, kStartLimitMs);
}

} // namespace

SpeechService::SpeechService(bool withVoices)
{
    // Sound must start first: StartSound sets PULSE_SERVER in this process, and StartSpeech copies
    // this process's environment, so speech-dispatcher plays into the private server.
    if (!StartSound() || !StartSpeech(withVoices)) {
        return;
    }
    UseAddress(Address());
}

SpeechService::~SpeechService()
{
    if (FRecorder) {
        StopRecording();
    }
    // The recorder, which is a client of the sound server, stops first. Next comes
    // speech-dispatcher, which plays into that server, and last the sound server itself.
    for (QProcess* server : {&FSpeech, &FSound}) {
        StopProcess(*server);
    }
}

QString SpeechService::Path(const QString& name) const
{
    return FDir.filePath(name);
}

QByteArray SpeechService::Address() const
{
    return "unix_socket:" + QFile::encodeName(Path(QStringLiteral("speechd.sock")));
}

void SpeechService::UseAddress(const QByteArray& address)
{
    qputenv("SPEECHD_ADDRESS", address);
}

bool SpeechService::StartSound()
{
    const QString server = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (server.isEmpty()) {
        FError = QStringLiteral("pulseaudio is not installed");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its cookie and runtime files stay in the test's folder.
    env.insert(QStringLiteral("HOME"), FDir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FDir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.path());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    FSound.setProcessEnvironment(env);
    FSound.setStandardOutputFile(Path(QStringLiteral("pulseaudio.log")));
    FSound.setStandardErrorFile(Path(QStringLiteral("pulseaudio.log")));
    // The server gets a null sink named reader and a unix socket in the folder that accepts
    // clients without authentication. An idle exit time of -1 keeps it running while nothing
    // plays.
    FSound.start(server, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                          QStringLiteral("--disable-shm=yes"), QStringLiteral("--use-pid-file=no"),
                          QStringLiteral("--load=module-null-sink sink_name=reader"),
                          QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + Path(QStringLiteral("pulse.sock"))});
    // A process counts as started before it listens, so the code also waits up to 10 s for its
    // socket file.
    if (!FSound.waitForStarted(kStartLimitMs) || !WaitForFile(Path(QStringLiteral("pulse.sock")))) {
        FError = QStringLiteral("pulseaudio did not start");
        return false;
    }
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(Path(QStringLiteral("pulse.sock"))));
    return true;
}

bool SpeechService::StartSpeech(bool withVoices)
{
    const QString server = QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher"));
    const QString module = QStringLiteral("/etc/speech-dispatcher/modules/espeak-ng.conf");
    if (server.isEmpty() || !QFileInfo::exists(module)) {
        FError = QStringLiteral("speech-dispatcher with espeak-ng is not installed");
        return false;
    }
    const QString config = Path(QStringLiteral("speechd"));
    QDir().mkpath(config + QStringLiteral("/modules"));
    QDir().mkpath(Path(QStringLiteral("speechd-log")));
    // The espeak-ng module's settings are copied beside the generated speechd.conf, which refers
    // to them by that file name.
    QFile::copy(module, config + QStringLiteral("/modules/espeak-ng.conf"));
    QFile conf(config + QStringLiteral("/speechd.conf"));
    if (!conf.open(QIODevice::WriteOnly)) {
        FError = QStringLiteral("cannot write the speech-dispatcher configuration");
        return false;
    }
    conf.write("LogLevel 3\n"
               "LogDir \"" + QFile::encodeName(Path(QStringLiteral("speechd-log"))) + "\"\n"
               "AudioOutputMethod \"pulse\"\n"
               "DefaultLanguage \"zh\"\n");
    // Without voices, the dummy module is the only output, so speech-dispatcher still answers but
    // nothing is synthesized.
    conf.write(withVoices ? "DefaultModule espeak-ng\nAddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                          : "DefaultModule dummy\nAddModule \"dummy\" \"sd_dummy\" \"\"\n");
    conf.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), FDir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FDir.path());
    FSpeech.setProcessEnvironment(env);
    FSpeech.setStandardOutputFile(Path(QStringLiteral("speechd.out")));
    FSpeech.setStandardErrorFile(Path(QStringLiteral("speechd.out")));
    const QString socket = Path(QStringLiteral("speechd.sock"));
    // The arguments give the generated configuration folder, the unix_socket method, the socket
    // path that Address names, and a pid file, all inside the test's folder.
    FSpeech.start(server, {QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("0"), QStringLiteral("-C"), config,
                           QStringLiteral("-c"), QStringLiteral("unix_socket"), QStringLiteral("-S"), socket,
                           QStringLiteral("-P"), Path(QStringLiteral("speechd.pid"))});
    if (!FSpeech.waitForStarted(kStartLimitMs) || !WaitForFile(socket)) {
        FError = QStringLiteral("speech-dispatcher did not start");
        return false;
    }
    return true;
}

QStringList SpeechService::RecorderArguments()
{
    // reader.monitor is the monitor source of the null sink named reader. At 16000 Hz, mono s16le,
    // one second of sound is 32000 bytes.
    return {QStringLiteral("--device=reader.monitor"), QStringLiteral("--format=s16le"),
            QStringLiteral("--rate=%1").arg(RecordingRate), QStringLiteral("--channels=1"),
            QStringLiteral("--latency-msec=20")};
}

void SpeechService::StartRecording()
{
    // Any earlier recorder is replaced. parec inherits PULSE_SERVER, so it records from the
    // private server.
    FRecorder = std::make_unique<QProcess>();
    FRecorder->start(QStringLiteral("parec"), RecorderArguments());
    FRecorder->waitForStarted(kStartLimitMs);
}

QByteArray SpeechService::StopRecording()
{
    if (!FRecorder) {
        return {};
    }
    // terminate asks parec to stop; its buffered output is read once it has finished or 3 s have
    // passed.
    FRecorder->terminate();
    FRecorder->waitForFinished(3000);
    const QByteArray samples = FRecorder->readAllStandardOutput();
    FRecorder.reset();
    return samples;
}

int SampleAt(const QByteArray& samples, qsizetype index)
{
    // Low byte first: the bytes 0x18 and 0xFC make 0xFC18, which is -1000 as a signed 16-bit
    // value.
    return static_cast<qint16>(static_cast<quint8>(samples[2 * index]) | (static_cast<quint8>(samples[2 * index + 1]) << 8));
}

int PeakOf(const QByteArray& samples)
{
    int peak = 0;
    // An odd trailing byte is ignored and empty input gives 0; samples -1000 and 300 give 1000.
    for (qsizetype i = 0; i < samples.size() / 2; ++i) {
        peak = std::max(peak, std::abs(SampleAt(samples, i)));
    }
    return peak;
}
