#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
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

    // Records what the sink plays, as RecordingRate mono 16-bit samples.
    static constexpr int RecordingRate = 16000;
    void StartRecording();
    // The recorder's command line, for a caller that reads it as it plays.
    static QStringList RecorderArguments();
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

// Sample `index` of recorded little-endian 16-bit samples.
int SampleAt(const QByteArray& samples, qsizetype index);
// The loudest sample of recorded 16-bit samples, 0 to 32767.
int PeakOf(const QByteArray& samples);
