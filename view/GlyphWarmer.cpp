#include "view/GlyphWarmer.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace {

// Work per step, so a key press waits a few milliseconds at most.
constexpr qsizetype kScanSlice = 64 * 1024;
constexpr int kGlyphsPerStep = 48;
constexpr int kGridColumns = 8;
constexpr double kInchesPerMetre = 1 / 0.0254;

} // namespace

TGlyphWarmer::TGlyphWarmer(QWidget* view, const QString& text)
    : QObject(view)
    , FView(view)
    , FText(text)
{
    FTimer.setInterval(1);
    connect(&FTimer, &QTimer::timeout, this, &TGlyphWarmer::Step);
}

void TGlyphWarmer::Start(const QFont& font)
{
    Stop();
    if (FText.isEmpty() || QFontMetrics(font, FView).lineSpacing() > MaxLineHeight) {
        return;
    }
    FFont = font;
    FFrom = FNext = 0;
    FWrapped = true;
    FSeen.assign(0x10000, false);
    FTimer.start();
}

void TGlyphWarmer::MoveTo(qsizetype from)
{
    if (Done()) {
        return;
    }
    FFrom = FNext = std::clamp<qsizetype>(from, 0, FText.size());
    FWrapped = FFrom == 0;
}

void TGlyphWarmer::Stop()
{
    FTimer.stop();
    FSeen = {};
}

void TGlyphWarmer::Step()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 4) {
        const QString characters = NewCharacters(kGlyphsPerStep);
        if (!characters.isEmpty()) {
            Draw(characters);
        }
        if (FNext >= PassEnd()) {
            if (FWrapped) {
                Stop();
                return;
            }
            FWrapped = true;
            FNext = 0;
        }
    }
}

// The next characters of the text not drawn yet, from at most one slice.
// Surrogate pairs are left out: the rare characters beyond the basic plane
// are not worth a set of their own.
QString TGlyphWarmer::NewCharacters(qsizetype limit)
{
    QString found;
    const qsizetype end = std::min(PassEnd(), FNext + kScanSlice);
    const QChar* data = FText.constData();
    for (; FNext < end && found.size() < limit; ++FNext) {
        const char16_t c = data[FNext].unicode();
        if (!FSeen[c] && !QChar::isSurrogate(c) && c > u' ') {
            FSeen[c] = true;
            found += QChar(c);
        }
    }
    return found;
}

// The first pass runs to the text's end, the second up to where the first
// began; an edit may have moved either.
qsizetype TGlyphWarmer::PassEnd() const
{
    return FWrapped && FFrom > 0 ? std::min(FFrom, FText.size()) : FText.size();
}

void TGlyphWarmer::Draw(const QString& characters)
{
    const QFontMetrics metrics(FFont, FView);
    const int cell = metrics.lineSpacing();
    const int rows = (static_cast<int>(characters.size()) + kGridColumns - 1) / kGridColumns;
    QImage image(cell * kGridColumns, cell * rows, QImage::Format_ARGB32_Premultiplied);
    // The font's pixel size follows the device's resolution: the image must
    // have the view's, or the glyphs warmed are another size's.
    image.setDotsPerMeterX(qRound(FView->logicalDpiX() * kInchesPerMetre));
    image.setDotsPerMeterY(qRound(FView->logicalDpiY() * kInchesPerMetre));
    image.setDevicePixelRatio(FView->devicePixelRatioF());
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(FFont);
    painter.setPen(Qt::black);
    for (int i = 0; i < characters.size(); ++i) {
        painter.drawText(QPoint((i % kGridColumns) * cell, (i / kGridColumns) * cell + metrics.ascent()),
                         QString(characters[i]));
    }
}
