#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A speech service of the test's own: a PulseAudio server whose only sink
// is a null one, so nothing needs a sound card, and speech-dispatcher with
// espeak-ng playing into it, on sockets in a temporary folder. While it
// lives, the process's speech clients reach it and nothing else.
class SpeechService {
public:
    // Without voices, the service has only speech-dispatcher's dummy
    // output, which no speech client counts as a synthesizer.
    explicit SpeechService(bool withVoices = true);
    ~SpeechService();
    SpeechService(const SpeechService&) = delete;
    SpeechService& operator=(const SpeechService&) = delete;

    // Whether both servers came up; why not, when they did not.
    bool Running() const { return FError.isEmpty(); }
    const QString& Error() const { return FError; }

    // Records what the sink plays, as 16 kHz mono 16-bit samples.
    void StartRecording();
    QByteArray StopRecording();

    // Points the process's speech clients at `address` ("unix_socket:…"),
    // or back at this service.
    static void UseAddress(const QByteArray& address);
    QByteArray Address() const;

private:
    bool StartSound();
    bool StartSpeech(bool withVoices);
    QString Path(const QString& name) const;

    QTemporaryDir FDir;
    QProcess FSound;
    QProcess FSpeech;
    std::unique_ptr<QProcess> FRecorder;
    QString FError;
};

// The loudest sample of recorded 16-bit samples, 0 to 32767.
int PeakOf(const QByteArray& samples);
