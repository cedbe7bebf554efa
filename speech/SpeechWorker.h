#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVoice>
#include <memory>

class QTextToSpeech;

// The speech service's client, on the speech thread. Qt's engine tells only
// its state, not which text it is about, and it reports the end of a text
// cut off by a stop just as it reports one spoken to the end; so a text
// counts as finished only after it was seen to begin.
class TSpeechWorker : public QObject {
    Q_OBJECT
public:
    TSpeechWorker();
    ~TSpeechWorker() override;

    // Each of these runs on the speech thread.
    void Connect();
    void Say(int utterance, const QString& text);
    void Stop();
    void SetVoice(const QString& name);
    void SetRate(double rate);
    void Shutdown();

    // The voices a Chinese text can be read with, best first.
    static QStringList ChineseVoices(const QList<QVoice>& voices);

signals:
    void Connected(const QStringList& voices);
    void NoService();
    void NoVoice();
    void Started(int utterance);
    void Finished(int utterance);

private:
    void StateChanged(int state);

    std::unique_ptr<QTextToSpeech> FSpeech;
    QList<QVoice> FVoices;
    int FCurrent = 0;
    bool FBegun = false;
};
