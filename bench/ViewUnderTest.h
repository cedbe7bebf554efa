#pragma once

// What the benchmarks of the reading view share: the big books, decoded
// once per process, the reading font, and a shown view of either kind.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/CodePage.h"
#include "view/ReaderView.h"
#include "view/ReadingLayout.h"

namespace bench {

// The main window's view area at its first size.
inline const QSize ViewSize(655, 331);

inline QString bookPath(const std::string& book)
{
    return QStringLiteral(READER_BENCH_BOOKS_DIR "/") + QString::fromStdString(book);
}

inline QString decodedBook(const std::string& book)
{
    static std::map<std::string, QString> decoded;
    auto found = decoded.find(book);
    if (found == decoded.end()) {
        QFile file(bookPath(book));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        found = decoded.emplace(book, platform::decodeAnsi(file.readAll())).first;
    }
    return found->second;
}

inline bool haveBook(benchmark::State& state, const std::string& book)
{
    if (decodedBook(book).isEmpty()) {
        state.SkipWithError("book missing: python3 ../shared/corpus/build_corpus.py bench/books");
        return false;
    }
    return true;
}

inline QFont readingFont()
{
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")});
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    return font;
}

inline double elapsedMs(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Line spacing 1.8 and the first-line indent: the layout the comfort goals
// are measured in.
inline TReadingLayout comfortableLayout()
{
    TReadingLayout layout;
    layout.lineSpacing = 1.8;
    layout.firstLineIndent = true;
    return layout;
}

// A shown view with the scroll bar the display controller would move: the
// attached external bar for ours, the widget's own for QPlainTextEdit,
// whose unit is a line. "plain" is the stock widget, "reader" ours with its
// default layout, "comfort" ours with the comfortable one set before the
// text arrives, as the window does with a saved setting. "comfort-unhinted"
// is the last with a font that asks for no hinting: most of a glyph's first
// drawing goes to FreeType's autohinter, which that skips.
class TViewUnderTest {
public:
    explicit TViewUnderTest(const std::string& kind)
    {
        if (kind == "plain") {
            auto* plain = new QPlainTextEdit;
            FView.reset(plain);
            plain->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            plain->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            plain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            plain->setFont(readingFont());
            FSetText = [plain](const QString& text) { plain->setPlainText(text); };
        } else {
            FReader = new TReaderView;
            FView.reset(FReader);
            FBar = std::make_unique<QScrollBar>(Qt::Vertical);
            QFont font = readingFont();
            if (kind.ends_with("-unhinted")) {
                font.setHintingPreference(QFont::PreferNoHinting);
            }
            FReader->setViewFont(font);
            FReader->attachScrollBar(FBar.get());
            if (kind.starts_with("comfort")) {
                FReader->setReadingLayout(comfortableLayout());
            }
            TReaderView* reader = FReader;
            FSetText = [reader](const QString& text) { reader->setText(text); };
        }
        FView->resize(ViewSize);
        FView->show();
        QCoreApplication::processEvents();
    }

    void setText(const QString& text) { FSetText(text); }
    QScrollBar* bar() const { return FBar ? FBar.get() : FView->verticalScrollBar(); }
    void paint() { FView->viewport()->repaint(); }
    QWidget* keyTarget() { return FReader ? FReader->keyTarget() : FView.get(); }
    // Ours only.
    TReaderView* reader() const { return FReader; }

private:
    std::unique_ptr<QAbstractScrollArea> FView;
    std::unique_ptr<QScrollBar> FBar;
    TReaderView* FReader = nullptr;
    std::function<void(const QString&)> FSetText;
};

// Milliseconds `act` takes on a new `Shown` of the kind that `prepare` set
// up untimed; making and destroying it are not timed either.
template <typename Shown, typename Prepare, typename Act>
double timeOnNew(benchmark::State& state, const std::string& kind, Prepare prepare, Act act)
{
    state.PauseTiming();
    auto shown = std::make_unique<Shown>(kind);
    prepare(*shown);
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    act(*shown);
    const double ms = elapsedMs(clock);
    state.PauseTiming();
    shown.reset();
    state.ResumeTiming();
    return ms;
}

// The same on a new shown view, its paint after `act` timed too.
template <typename Prepare, typename Act>
double timeOnNewView(benchmark::State& state, const std::string& kind, Prepare prepare, Act act)
{
    return timeOnNew<TViewUnderTest>(state, kind, prepare, [&](TViewUnderTest& view) {
        act(view);
        view.paint();
    });
}

// Milliseconds to set the whole text of a new shown view and paint it.
inline double setTextAndPaintMs(benchmark::State& state, const std::string& kind, const QString& text)
{
    return timeOnNewView(state, kind, [](TViewUnderTest&) {}, [&](TViewUnderTest& view) { view.setText(text); });
}

// Milliseconds from the top of a freshly opened book to `where` (0..1 of
// the bar's range), painted.
inline double jumpAndPaintMs(benchmark::State& state, const std::string& kind, const QString& text, double where)
{
    int target = 0;
    const auto open = [&](TViewUnderTest& view) {
        view.setText(text);
        view.paint();
        target = int(view.bar()->maximum() * where);
    };
    return timeOnNewView(state, kind, open, [&](TViewUnderTest& view) { view.bar()->setValue(target); });
}

// Milliseconds of one tick of automatic scrolling, the bar's value plus one
// (a pixel for ours, a line for the stock view), painted.
inline double scrollStepMs(TViewUnderTest& view)
{
    QElapsedTimer clock;
    clock.start();
    view.bar()->setValue(view.bar()->value() + 1);
    view.paint();
    return elapsedMs(clock);
}

} // namespace bench
