#pragma once

// One main window reading book after book the way a person reads: each
// book opened, read in a wrong encoding and the right one from the encoding
// menu, paged, scrolled and wheeled, searched with the find dialog, walked
// by chapters with Ctrl+PageDown and the chapter panel, bookmarked and
// brought back through the bookmark menu. Shared by the short soak test,
// which checks that every step did what it should, and the long soak
// benchmark; both watch the window's resident memory as the books go by.
//
// Books are made from real Chinese text (the corpus files), in the
// encodings the reader reads: GBK, UTF-8 with and without a mark, UTF-16
// of both byte orders with a mark, GB18030 and Big5.

#include <iconv.h>
#include <malloc.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include "arx/widgets/Arxdynamicmenu.h"
#include "bookmarks/widgets/AddBookmarkFormFM.h"
#include "bookmarks/widgets/BookmarkManagerFormFM.h"
#include "platform/widgets/FindDialog.h"
#include "platform/widgets/Modal.h"
#include "reader/MainFormFM.h"
#include "view/ChapterPanel.h"
#include "view/TextView.h"
#include "tests/support/WaitFor.h"
#include "view/text/BookChapters.h"

namespace soak {

// Resident memory of this process in KiB, VmRSS or (peak) VmHWM.
inline long StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Resident memory once pending deletions have run and the C library has
// handed its free pages back: glibc keeps freed memory for reuse, which
// would count as growth that any later allocation takes up again.
inline long SettledResidentKb()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    malloc_trim(0);
    return StatusKb("VmRSS");
}

// Encodes UTF-16 text with iconv; throws when a character does not fit,
// so a book never silently holds other text than the one it is checked
// against.
inline QByteArray IconvEncode(const QString& text, const char* charset)
{
    iconv_t cd = iconv_open(charset, "UTF-16LE");
    if (cd == iconv_t(-1)) {
        throw std::runtime_error(std::string("no iconv conversion to ") + charset);
    }
    QByteArray in(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray out(in.size() * 2 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == size_t(-1)) {
        throw std::runtime_error(std::string("text does not fit ") + charset);
    }
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

inline bool Fits(const QString& character, const char* charset)
{
    try {
        IconvEncode(character, charset);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// The corpus as paragraphs ("　　" and a poem), without its own chapter
// headings, each character that GBK or Big5 cannot hold replaced by '?':
// then every piece of it can be written in every encoding of the run.
class TCorpus {
public:
    explicit TCorpus(const QString& fileName)
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            return;
        }
        const QString text = QString::fromUtf8(file.readAll());
        QHash<char32_t, bool> fits;
        for (const QString& line : text.split(QStringLiteral("\r\n"))) {
            if (line.startsWith(QStringLiteral("　　")) && line.size() > 4) {
                FParagraphs << Sanitized(line, fits);
            }
        }
    }

    bool IsEmpty() const { return FParagraphs.isEmpty(); }
    // Paragraphs go round: a book may be longer than the corpus.
    const QString& Paragraph(qsizetype index) const { return FParagraphs[index % FParagraphs.size()]; }
    qsizetype Size() const { return FParagraphs.size(); }

private:
    static QString Sanitized(const QString& line, QHash<char32_t, bool>& fits)
    {
        QString result;
        for (const char32_t c : line.toUcs4()) {
            auto known = fits.find(c);
            if (known == fits.end()) {
                const QString one = QString::fromUcs4(&c, 1);
                known = fits.insert(c, Fits(one, "GBK") && Fits(one, "BIG5"));
            }
            result += known.value() ? QString::fromUcs4(&c, 1) : QStringLiteral("?");
        }
        return result;
    }

    QStringList FParagraphs;
};

enum class TEncoding { Gbk, Utf8Bom, Utf8, Utf16Le, Utf16Be, Gb18030, Big5 };
constexpr int EncodingCount = 7;

inline const char* EncodingName(TEncoding encoding)
{
    static const char* const names[] = {"GBK", "UTF-8+BOM", "UTF-8", "UTF-16LE", "UTF-16BE", "GB18030", "Big5"};
    return names[int(encoding)];
}

// What one book of the run is: its place in the run, encoding and length
// in characters.
struct TBookPlan {
    int Index = 0;
    TEncoding Encoding = TEncoding::Gbk;
    qsizetype Chars = 0;
};

// `count` books going round the encodings, their lengths spread evenly on
// a logarithmic scale between minChars and maxChars in a fixed random
// order; `big` books of bigChars spread through the run.
inline std::vector<TBookPlan> PlanBooks(int count, qsizetype minChars, qsizetype maxChars, int big = 0,
                                        qsizetype bigChars = 0)
{
    std::mt19937 random(20240917);
    std::uniform_real_distribution<double> spread(std::log(double(minChars)), std::log(double(maxChars)));
    std::vector<TBookPlan> plans;
    for (int i = 0; i < count; ++i) {
        const qsizetype chars = qsizetype(std::exp(spread(random)));
        plans.push_back({i, TEncoding(i % EncodingCount), chars});
    }
    for (int b = 0; b < big; ++b) {
        plans[size_t((b + 1) * count / (big + 1))].Chars = bigChars;
    }
    return plans;
}

// A book's text and where its chapters are, as the reader must show them.
struct TBookText {
    QString Text;
    QStringList Headings;
    QList<int> HeadingPositions;
};

// Books below this have no chapters: a scrap of a poem, a few bytes.
constexpr qsizetype ScrapChars = 60;
// Each chapter holds at least this many paragraphs: the chapter rules pass
// over books where headings are more than one line in five.
constexpr int MinChapterParagraphs = 5;
constexpr qsizetype CharsPerChapter = 3000;
// A wheel notch takes a few frames to come to rest, so only every few books
// are wheeled.
constexpr int WheelEvery = 4;

inline TBookText ComposeBook(const TCorpus& corpus, const TBookPlan& plan)
{
    std::mt19937 random(unsigned(plan.Index) * 7919u + 1u);
    qsizetype paragraph = qsizetype(random() % quint32(corpus.Size()));
    TBookText book;
    // Text beyond GBK in the title: GB18030 must then be told apart from
    // GBK, and the Unicode books carry a character beyond 16 bits.
    const bool wide = plan.Encoding != TEncoding::Gbk && plan.Encoding != TEncoding::Big5;
    book.Text = QStringLiteral("《山水集%1%2》\r\n").arg(plan.Index).arg(wide ? QStringLiteral("𠀀") : QString());
    if (plan.Chars < ScrapChars) {
        book.Text += corpus.Paragraph(paragraph).left(std::max<qsizetype>(4, plan.Chars - book.Text.size()));
        return book;
    }
    book.Text += QStringLiteral("\r\n");
    const qsizetype chapters = std::max<qsizetype>(2, plan.Chars / CharsPerChapter);
    const qsizetype perChapter = plan.Chars / chapters;
    const qsizetype longest = std::max<qsizetype>(6, perChapter / MinChapterParagraphs);
    book.Text.reserve(plan.Chars + plan.Chars / 8);
    for (qsizetype c = 1; c <= chapters; ++c) {
        const QString heading = QStringLiteral("第%1章 %2").arg(c).arg(corpus.Paragraph(paragraph).mid(2, 4));
        book.Headings << heading;
        book.HeadingPositions << int(book.Text.size());
        book.Text += heading + QStringLiteral("\r\n");
        const qsizetype end = book.Text.size() + perChapter;
        for (int n = 0; n < MinChapterParagraphs || book.Text.size() < end; ++n) {
            book.Text += corpus.Paragraph(paragraph++).left(longest) + QStringLiteral("\r\n");
        }
    }
    return book;
}

inline QByteArray Utf16Bytes(const QString& text, bool bigEndian)
{
    QByteArray bytes(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
    bytes.reserve(2 + text.size() * 2);
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

inline QByteArray EncodeBook(const QString& text, TEncoding encoding)
{
    switch (encoding) {
    case TEncoding::Gbk:
        return IconvEncode(text, "GBK");
    case TEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TEncoding::Utf8:
        return text.toUtf8();
    case TEncoding::Utf16Le:
        return Utf16Bytes(text, false);
    case TEncoding::Utf16Be:
        return Utf16Bytes(text, true);
    case TEncoding::Gb18030:
        return IconvEncode(text, "GB18030");
    case TEncoding::Big5:
        return IconvEncode(text, "BIG5");
    }
    return {};
}

inline void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

// Drives one shown main window through the books of a run. Exercise
// returns what went wrong with a book, empty when every step did what it
// should; figures are gathered for the benchmark.
class TWindowSoak {
public:
    TWindowSoak(TMainForm& form, const QString& booksDir, const TCorpus& corpus)
        : FForm(form)
        , FDir(booksDir)
        , FCorpus(corpus)
    {
        QDir().mkpath(FDir);
        // The chapter panel stays open, as it follows every book.
        if (!ui().btnChapters->isChecked()) {
            ui().btnChapters->click();
        }
    }

    QStringList Exercise(const TBookPlan& plan)
    {
        FProblems.clear();
        FBook = ComposeBook(FCorpus, plan);
        FPlan = plan;
        const QString path = FDir + QStringLiteral("book%1.txt").arg(plan.Index, 3, 10, QLatin1Char('0'));
        WriteFile(path, EncodeBook(FBook.Text, plan.Encoding));
        FBytes += QFileInfo(path).size();
        Open(path);
        SwitchEncodings();
        if (ShowsTheBook("before reading")) {
            Scroll();
            Find();
            WalkChapters();
            Bookmark();
        }
        SwitchAwayWithoutReturn();
        QFile::remove(path);
        FBook = {};
        return FProblems;
    }

    // A small book of its own, the same each time: what the window holds
    // while memory is measured does not depend on the book last read.
    void Rest()
    {
        const QString path = FDir + QStringLiteral("rest.txt");
        WriteFile(path, QStringLiteral("《歇》\r\n　　床前明月光，疑是地上霜。\r\n").toUtf8());
        FForm.OpenFile(path);
        ui().dlgFind1->hide();
    }

    double OpenMs() const { return FOpenMs; }
    double SlowestOpenMs() const { return FSlowestOpenMs; }
    int Opens() const { return FOpens; }
    qint64 BytesOpened() const { return FBytes; }

private:
    const TMainFormUi& ui() const { return FForm.Ui(); }
    TTextView* view() const { return ui().bsSkinRichEdit1; }
    QScrollBar* bar() const { return ui().bsSkinScrollBar1; }

    void Problem(const QString& what)
    {
        FProblems << QStringLiteral("book %1 (%2, %3 chars): %4")
                         .arg(FPlan.Index)
                         .arg(QString::fromLatin1(EncodingName(FPlan.Encoding)))
                         .arg(FBook.Text.size())
                         .arg(what);
    }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            throw std::runtime_error("cannot write a book");
        }
    }

    void Open(const QString& path)
    {
        QElapsedTimer clock;
        clock.start();
        FForm.OpenFile(path);
        view()->widget()->repaint();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        FOpenMs += ms;
        FSlowestOpenMs = std::max(FSlowestOpenMs, ms);
        ++FOpens;
        // Big5 is told from GBK by a sample of the text: a short book may
        // read as GBK until the menu says otherwise.
        if (FPlan.Encoding != TEncoding::Big5) {
            ShowsTheBook("as detected");
        }
    }

    bool ShowsTheBook(const char* when)
    {
        if (view()->text() == FBook.Text) {
            return true;
        }
        const QString shown = view()->text();
        qsizetype at = 0;
        while (at < shown.size() && at < FBook.Text.size() && shown[at] == FBook.Text[at]) {
            ++at;
        }
        Problem(QStringLiteral("text %1 differs at %2 of %3 (shows %4 units)")
                    .arg(QString::fromLatin1(when))
                    .arg(at)
                    .arg(FBook.Text.size())
                    .arg(shown.size()));
        return false;
    }

    // The encoding menu's item that reads the book right (none for
    // UTF-16 big-endian, which only its mark finds) and one that does not.
    QAction* RightItem() const
    {
        switch (FPlan.Encoding) {
        case TEncoding::Gbk:
            return ui().mmANSICharSet;
        case TEncoding::Utf8Bom:
            return ui().mmUTF8CharSet;
        case TEncoding::Utf8:
            return ui().mnUTF8BOMCharSet;
        case TEncoding::Utf16Le:
            return ui().mmUCS2CharSet;
        case TEncoding::Utf16Be:
            return nullptr;
        case TEncoding::Gb18030:
            return ui().mmGB18030CharSet;
        case TEncoding::Big5:
            return ui().mmBig5CharSet;
        }
        return nullptr;
    }

    QAction* WrongItem() const
    {
        switch (FPlan.Encoding) {
        case TEncoding::Gbk:
            return ui().mmBig5CharSet;
        case TEncoding::Utf16Be:
            return ui().mmUCS2CharSet;
        case TEncoding::Gb18030:
            return ui().mnUTF8BOMCharSet;
        default:
            return ui().mmANSICharSet;
        }
    }

    void ReadWrong()
    {
        WrongItem()->trigger();
        if (view()->text() == FBook.Text) {
            Problem(QStringLiteral("%1 reads it as well").arg(WrongItem()->text()));
        }
    }

    void SwitchEncodings()
    {
        if (QAction* right = RightItem()) {
            ReadWrong();
            right->trigger();
        }
    }

    void SwitchAwayWithoutReturn()
    {
        if (!RightItem()) {
            ReadWrong();
        }
    }

    // The view shows the end of the book. A wheel that runs into the end
    // may leave the bar a pixel short of its maximum: the view's own end
    // and the bar's range are worked out apart.
    bool AtEnd() const { return bar()->value() >= bar()->maximum() - 1; }

    // Each way of moving down must move the top line down, unless the
    // view already shows the end.
    void ExpectMovedDown(const char* how, int topBefore)
    {
        if (view()->topPosition() <= topBefore && !AtEnd()) {
            Problem(QStringLiteral("%1 did not move down from %2 (bar at %3 of %4)")
                        .arg(QString::fromLatin1(how))
                        .arg(topBefore)
                        .arg(bar()->value())
                        .arg(bar()->maximum()));
        }
    }

    void Scroll()
    {
        bar()->setValue(0);
        if (bar()->maximum() == 0) {
            return;
        }
        int top = view()->topPosition();
        SendKey(view()->keyTarget(), Qt::Key_PageDown);
        QCoreApplication::processEvents();
        ExpectMovedDown("Page Down", top);

        top = view()->topPosition();
        bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        ExpectMovedDown("the scroll bar", top);

        if (FPlan.Index % WheelEvery == 0) {
            Wheel();
        }
    }

    // One notch down. The wheel scrolls smoothly, over several frames:
    // the top line moves with the first of them, and the view has come to
    // rest once the bar keeps its value for a few.
    void Wheel()
    {
        const int top = view()->topPosition();
        auto* area = qobject_cast<QAbstractScrollArea*>(view()->widget());
        QWidget* wheeled = area ? area->viewport() : view()->widget();
        const QPointF inside(wheeled->width() / 2.0, wheeled->height() / 2.0);
        QWheelEvent wheel(inside, wheeled->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(wheeled, &wheel);
        WaitFor([&] { return view()->topPosition() > top || AtEnd(); });
        SettleScrolling();
        ExpectMovedDown("the wheel", top);
    }

    void SettleScrolling()
    {
        constexpr int restingMs = 100;
        constexpr int longestMs = 5000;
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer still;
        still.start();
        int value = bar()->value();
        while (still.elapsed() < restingMs && clock.elapsed() < longestMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (bar()->value() != value) {
                value = bar()->value();
                still.restart();
            }
        }
    }

    // A few characters of a paragraph well into the book, searched from
    // its start with the find dialog.
    void Find()
    {
        const QString& text = FBook.Text;
        qsizetype line = text.indexOf(QStringLiteral("\r\n　　"), text.size() * 3 / 5);
        if (line < 0) {
            line = text.indexOf(QStringLiteral("\r\n　　"));
        }
        const QString word = text.mid(line + 4, 3);
        const int expected = int(text.indexOf(word, 1, Qt::CaseInsensitive));
        view()->setSelStart(0);
        ui().btnFind->click();
        TFindDialog* dialog = ui().dlgFind1;
        dialog->SetFindText(word);
        dialog->FindNextButton()->click();
        if (view()->selStart() != expected || view()->selectedText() != word) {
            Problem(QStringLiteral("find of %1 selected \"%2\" at %3, not %4")
                        .arg(word, view()->selectedText())
                        .arg(view()->selStart())
                        .arg(expected));
        }
        dialog->hide();
    }

    // The line at the top of the view, up to its end.
    QString TopLine() const
    {
        const QString& text = FBook.Text;
        const int top = view()->topPosition();
        return text.mid(top, text.indexOf(u'\r', top) - top);
    }

    void ExpectChapterAtTop(const char* how, int chapter)
    {
        // A chapter near the end goes as far up as the end allows.
        if (TopLine() != FBook.Headings[chapter] && !(AtEnd() && view()->topPosition() < FBook.HeadingPositions[chapter])) {
            Problem(QStringLiteral("%1 to chapter %2 shows \"%3\" at the top")
                        .arg(QString::fromLatin1(how))
                        .arg(chapter + 1)
                        .arg(TopLine()));
        }
    }

    void WalkChapters()
    {
        TBookChapters* chapters = ui().BookChapters;
        QElapsedTimer clock;
        clock.start();
        while (chapters->Scanning() && clock.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (chapters->Chapters().size() != FBook.Headings.size()) {
            Problem(QStringLiteral("%1 chapters found, %2 written")
                        .arg(chapters->Chapters().size())
                        .arg(FBook.Headings.size()));
            return;
        }
        if (FBook.Headings.isEmpty()) {
            return;
        }
        bar()->setValue(0);
        ui().acNextChapter->trigger();
        ExpectChapterAtTop("Ctrl+PageDown", 0);
        ui().acNextChapter->trigger();
        ExpectChapterAtTop("a second Ctrl+PageDown", 1);

        const int middle = int(FBook.Headings.size() / 2);
        QListView* list = ui().pnlChapters->ChapterList();
        list->setCurrentIndex(list->model()->index(middle, 0));
        SendKey(list, Qt::Key_Return);
        ExpectChapterAtTop("the chapter panel", middle);
    }

    // A bookmark on the match the find left selected, then from the top
    // back to it through the bookmark menu; the manager deletes it again,
    // so the menu stays as short as a reader keeps it.
    void Bookmark()
    {
        const int marked = view()->selStart();
        platform::setModalHook([](QDialog* dialog) {
            auto* add = qobject_cast<TAddBookmarkForm*>(dialog);
            add->btnAdd->click();
            return add->result();
        });
        ui().mmAddBookmark1->trigger();
        bar()->setValue(0);
        view()->setSelStart(0);

        const QList<QAction*> items = ShownBookmarkItems();
        if (items.size() != 1 || items[0]->data().toInt() != marked) {
            Problem(QStringLiteral("the bookmark menu holds %1 bookmarks").arg(items.size()));
        } else {
            items[0]->trigger();
            if (view()->selStart() != marked || view()->caretRect().isNull()) {
                Problem(QStringLiteral("the bookmark went to %1, not %2").arg(view()->selStart()).arg(marked));
            }
        }

        platform::setModalHook([](QDialog* dialog) {
            auto* manager = qobject_cast<TBookmarkManagerForm*>(dialog);
            manager->lstTitleList->setCurrentRow(manager->lstTitleList->count() - 1);
            manager->btnDelete->click();
            manager->btnSave->click();
            return manager->result();
        });
        ui().mmBookmarkManager1->trigger();
        platform::setModalHook({});
        if (!ShownBookmarkItems().isEmpty()) {
            Problem(QStringLiteral("the deleted bookmark is still in the menu"));
        }
    }

    // The bookmarks the menu lists when its button shows it.
    QList<QAction*> ShownBookmarkItems()
    {
        ui().btnBookmark->click();
        QList<QAction*> items = ui().pmBookmark->actions();
        ui().pmBookmark->hide();
        // Add, manage and the separator come first.
        return items.mid(3);
    }

    TMainForm& FForm;
    QString FDir;
    const TCorpus& FCorpus;
    TBookPlan FPlan;
    TBookText FBook;
    QStringList FProblems;
    double FOpenMs = 0;
    double FSlowestOpenMs = 0;
    int FOpens = 0;
    qint64 FBytes = 0;
};

} // namespace soak
