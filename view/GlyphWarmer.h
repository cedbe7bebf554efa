#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

class QWidget;

// Draws every distinct character of a book once, off screen, while the
// window is idle. Loading and rasterising a glyph for the first time costs
// far more than drawing it again, and a book of classical poetry has
// thousands of them: without this the first jump into a far chapter spends
// a frame's time in the font library. The glyph caches are the font's, so
// drawing into an image with the view's font and resolution fills them.
class TGlyphWarmer : public QObject {
    Q_OBJECT
public:
    // Past this line height a screen holds few characters and the image
    // the glyphs are drawn into would be large; nothing is warmed.
    static constexpr int MaxLineHeight = 96;

    // `text` is the view's own, read in slices between events; an edit of
    // it only changes what is left to read.
    TGlyphWarmer(QWidget* view, const QString& text);

    // Starts over with the text from its start, in this font.
    void Start(const QFont& font);
    // Goes on from `from` to the text's end, the pages a reader turns to
    // next, then round from its start; what was drawn stays drawn.
    void MoveTo(qsizetype from);
    void Stop();
    bool Done() const { return !FTimer.isActive(); }

private:
    void Step();
    QString NewCharacters(qsizetype limit);
    qsizetype PassEnd() const;
    void Draw(const QString& characters);

    QWidget* FView;
    const QString& FText;
    QFont FFont;
    qsizetype FNext = 0;
    // Where the scan began, and whether it has gone round to the start.
    qsizetype FFrom = 0;
    bool FWrapped = false;
    std::vector<bool> FSeen;
    QTimer FTimer;
};
