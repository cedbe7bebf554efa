#include "speech/SpeechWorker.h"

#include <QRegularExpression>
#include <QTextToSpeech>
#include <algorithm>

namespace {

// Qt's speech-dispatcher engine leaves the locale of voices unset, so the
// language shows in the name alone ("Chinese (Mandarin, latin as English)")
// or in a language tag that starts it ("zh-CN-…", "cmn", "yue").
bool ReadsChinese(const QVoice& voice)
{
    if (voice.locale().language() == QLocale::Chinese) {
        return true;
    }
    static const QRegularExpression named(QStringLiteral("chinese|mandarin|cantonese|中文|普通话|国语|粤语|^(zh|cmn|yue)([-_ ]|$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return named.match(voice.name()).hasMatch();
}

// espeak-ng offers every voice again with each of its hundred variants
// ("…+Adam"); the plain voices are enough to choose from.
bool IsVariant(const QVoice& voice)
{
    return voice.name().contains(u'+');
}

int Preference(const QString& name)
{
    if (name.contains(QStringLiteral("Mandarin"), Qt::CaseInsensitive) || name.contains(QStringLiteral("普通话"))) {
        // Latin letters in a novel are mostly English words.
        return name.contains(QStringLiteral("English"), Qt::CaseInsensitive) ? 0 : 1;
    }
    return name.contains(QStringLiteral("Cantonese"), Qt::CaseInsensitive) ? 3 : 2;
}

} // namespace

TSpeechWorker::TSpeechWorker() = default;

TSpeechWorker::~TSpeechWorker() = default;

QStringList TSpeechWorker::ChineseVoices(const QList<QVoice>& voices)
{
    QStringList names;
    for (const QVoice& voice : voices) {
        if (ReadsChinese(voice) && !IsVariant(voice) && !names.contains(voice.name())) {
            names.append(voice.name());
        }
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return Preference(a) < Preference(b); });
    return names;
}

void TSpeechWorker::Connect()
{
    if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd"))) {
        emit NoService();
        return;
    }
    // Blocks while the service starts and lists its voices.
    FSpeech = std::make_unique<QTextToSpeech>(QStringLiteral("speechd"));
    if (FSpeech->state() == QTextToSpeech::Error) {
        // A service with no synthesizer to speak through says so as a
        // configuration error: what is missing then is a voice.
        const bool noSynthesizer = FSpeech->errorReason() == QTextToSpeech::ErrorReason::Configuration;
        FSpeech.reset();
        noSynthesizer ? emit NoVoice() : emit NoService();
        return;
    }
    FVoices = FSpeech->availableVoices();
    const QStringList names = ChineseVoices(FVoices);
    if (names.isEmpty()) {
        FSpeech.reset();
        emit NoVoice();
        return;
    }
    connect(FSpeech.get(), &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) { StateChanged(state); });
    SetVoice(names.first());
    emit Connected(names);
}

void TSpeechWorker::Say(int utterance, const QString& text)
{
    if (!FSpeech) {
        return;
    }
    FCurrent = utterance;
    FBegun = false;
    // Cut off in so many words: the engine then says it is ready before it
    // begins the new text, which is how the new text's start is known.
    if (FSpeech->state() != QTextToSpeech::Ready) {
        FSpeech->stop();
    }
    FSpeech->say(text);
}

void TSpeechWorker::Stop()
{
    FCurrent = 0;
    if (FSpeech) {
        FSpeech->stop();
    }
}

void TSpeechWorker::SetVoice(const QString& name)
{
    if (!FSpeech) {
        return;
    }
    const auto found = std::find_if(FVoices.cbegin(), FVoices.cend(), [&](const QVoice& v) { return v.name() == name; });
    if (found != FVoices.cend()) {
        FSpeech->setVoice(*found);
    }
}

void TSpeechWorker::SetRate(double rate)
{
    if (FSpeech) {
        FSpeech->setRate(std::clamp(rate, -1.0, 1.0));
    }
}

void TSpeechWorker::Shutdown()
{
    Stop();
    FSpeech.reset();
}

void TSpeechWorker::StateChanged(int state)
{
    if (FCurrent == 0) {
        return;
    }
    if (state == QTextToSpeech::Speaking && !FBegun) {
        FBegun = true;
        emit Started(FCurrent);
    } else if ((state == QTextToSpeech::Ready || state == QTextToSpeech::Error) && FBegun) {
        const int finished = FCurrent;
        FCurrent = 0;
        emit Finished(finished);
    }
}
