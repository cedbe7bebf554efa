/*
 * Checks that the main form keeps each book's place and chosen encoding, its window geometry and
 * the remember-place switch across restarts, and how it starts from an argument, a handed-over
 * file, a damaged settings file, an earlier release's settings and a damaged library. Each restart
 * destroys the form so that it saves, then builds a new one that reads everything back through
 * OpenAtStart. Every test shares a 400-line chapter and the start of its 200th line as a mid-book
 * place.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QScrollBar>
#include <QTest>

#include "platform/CodePage.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/Modal.h"
#include "library/Library.h"
#include "reader/Config.h"
#include "reader/MainFormFM.h"
#include "reader/ReadingState.h"
#include "tests/reader/MainFormFixture.h"

namespace {

// Where the 'line'-th line of Chapter() begins.
int LineStart(const QString& text, int line)
{
    int at = 0;
    for (int i = 0; i < line; ++i) {
        at = text.indexOf(u'\n', at) + 1;
    }
    return at;
}

} // namespace

// Adds a restart helper and the shared book text and mid-book place to the common main-form
// fixture.
class MainFormReadingTest : public MainFormTest {
protected:
    // The old form is destroyed before the new one is built, so its state is written before the
    // new form reads it. An empty argument reopens the last book.
    void Restart(const QString& argument = QString())
    {
        form.reset();
        form = std::make_unique<TMainForm>();
        form->show();
        form->OpenAtStart(argument);
    }

    // Declared before `middle`, which is computed from it, because members are initialized in
    // declaration order.
    const QString text = Chapter(400);
    const int middle = LineStart(text, 200);
};

TEST_F(MainFormReadingTest, BookComesBackAtItsPlaceAfterARestart)
{
    const QString path = WriteGbk("书.txt", text);
    form->OpenFile(path);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("书.txt - 墨舟文本阅读器"));
    // The assertion makes sure the view kept the exact place, so the later checks test what was
    // saved rather than how the view rounds a position.
    view()->setTopPosition(middle);
    ASSERT_EQ(view()->topPosition(), middle);

    Restart();
    EXPECT_EQ(form->ShownFileName(), path) << "the last book, without an argument";
    EXPECT_EQ(view()->text(), text);
    EXPECT_EQ(view()->topPosition(), middle);
    EXPECT_GT(ui().bsSkinScrollBar1->value(), 0);
    EXPECT_EQ(form->FileHistory()->GetList(), QStringList{path}) << "reopening at start adds no history";

    // Opened again, as the dialog and a drop open it, it is found there too.
    form->OpenFile(WriteGbk("other.txt", QStringLiteral("别的书")));
    // Switching to another book first makes this a real reopen, so the place has to come from the
    // stored record.
    form->OpenFile(path);
    EXPECT_EQ(view()->topPosition(), middle);
}

TEST_F(MainFormReadingTest, EncodingChosenFromTheMenuIsKeptPerBook)
{
    // The UTF-8 bytes are written unchanged, so choosing ANSI from the menu decodes them
    // differently from the file's own encoding.
    const QString path = app.write("utf8.txt", text.toUtf8());
    form->OpenFile(path);
    ui().mmANSICharSet->trigger();
    // The expected text and all positions are taken from the ANSI decoding, because that is what
    // the view shows.
    const QString asAnsi = platform::decodeAnsi(text.toUtf8());
    ASSERT_EQ(view()->text(), asAnsi);
    view()->setTopPosition(LineStart(asAnsi, 100));
    const int place = view()->topPosition();

    Restart(path);
    EXPECT_EQ(view()->text(), asAnsi);
    EXPECT_EQ(view()->topPosition(), place);
    // The chosen encoding is stored on the book's library record, which is how it outlives the
    // restart.
    EXPECT_EQ(form->Library()->Find(path)->Encoding, int(arx::ceANSI));
}

TEST_F(MainFormReadingTest, ShrunkenBookOpensAtItsEnd)
{
    const QString path = WriteGbk("书.txt", text);
    form->OpenFile(path);
    view()->setTopPosition(middle);
    // Closing before rewriting the file saves the place against the 400-line text.
    form.reset();
    const QString shorter = Chapter(150);
    WriteGbk("书.txt", shorter);

    Restart();
    EXPECT_EQ(view()->text(), shorter);
    EXPECT_LT(view()->topPosition(), shorter.size());
    EXPECT_GT(view()->topPosition(), 0) << "the last page, not the first";
    EXPECT_EQ(ui().bsSkinScrollBar1->value(), ui().bsSkinScrollBar1->maximum());
}

TEST_F(MainFormReadingTest, SwitchedOffEveryBookStartsAtTheTopAndTheWindowEmpty)
{
    const QString path = WriteGbk("书.txt", text);
    form->OpenFile(path);
    view()->setTopPosition(middle);
    ASSERT_TRUE(ui().chkRememberPlace->isChecked());
    // Unchecks the remember-place switch, which was checked by default.
    ui().chkRememberPlace->click();

    Restart();
    EXPECT_FALSE(ui().chkRememberPlace->isChecked());
    EXPECT_TRUE(form->ShownFileName().isEmpty());
    EXPECT_TRUE(view()->text().isEmpty());
    form->OpenFile(path);
    EXPECT_EQ(view()->topPosition(), 0);

    form->OpenFile(WriteGbk("other.txt", QStringLiteral("别的书")));
    ui().chkRememberPlace->click();
    form->OpenFile(path);
    // Places recorded before the switch was turned off are not erased while it is off.
    EXPECT_EQ(view()->topPosition(), middle) << "places kept while switched off come back";
}

// Reading.ini holds the reader's settings, no longer the places: damaged,
// it costs the settings, not where the books were left.
TEST_F(MainFormReadingTest, DamagedReadingFileStartsQuietlyWithItsDefaultsAndIsKept)
{
    const QString path = WriteGbk("书.txt", text);
    form->OpenFile(path);
    view()->setTopPosition(middle);
    ui().chkStatusLine->click();
    form.reset();
    QByteArray damaged = app.read("Reading.ini");
    ASSERT_FALSE(damaged.contains("[Book]")) << "the places are in the library";
    // Breaks the StatusLine entry so that it can no longer be read as a key.
    damaged.replace("StatusLine=", "StatusLine\xFF\xFE");
    app.write("Reading.ini", damaged);
    // Only message boxes shown during the restart are counted.
    boxes.clear();

    Restart();
    EXPECT_TRUE(boxes.isEmpty());
    // The status line was switched off before closing, so finding it checked shows that the
    // default was used.
    EXPECT_TRUE(ui().chkStatusLine->isChecked()) << "the default";
    EXPECT_EQ(form->ShownFileName(), path);
    EXPECT_EQ(view()->topPosition(), middle);
    form.reset();
    // The damaged file is left exactly as it was, even after the form closes.
    EXPECT_EQ(app.read("Reading.ini"), damaged);
}

// Places kept in Reading.ini by earlier releases move into the library on
// the first start, once; the rest of the file stays.
TEST_F(MainFormReadingTest, PlacesFromAnEarlierReleaseAreTakenOverOnce)
{
    const QString latest = WriteGbk("最近.txt", text);
    const QString older = WriteGbk("较早.txt", QStringLiteral("较早\r\n") + text);
    // The older book begins with an extra line "较早\r\n" of 4 characters, so its 10th line starts 4
    // characters later than in `text`.
    const int olderPlace = 4 + LineStart(text, 10);
    form.reset();
    // With no library file, the start has to take the places from Reading.ini.
    QFile::remove(app.file("Library.db"));
    {
        TReadingState earlier(app.file("Reading.ini"));
        earlier.StatusLine = false;
        // The later of the two records is the one reopened as the last book.
        for (const auto& [path, position] : {std::pair(older, olderPlace), std::pair(latest, middle)}) {
            TBookPlace place;
            place.FileName = path;
            place.Position = position;
            earlier.Record(place);
        }
        ASSERT_TRUE(earlier.Save());
    }

    Restart();
    EXPECT_EQ(form->ShownFileName(), latest) << "the latest of the old places";
    EXPECT_EQ(view()->topPosition(), middle);
    const QByteArray reading = app.read("Reading.ini");
    EXPECT_FALSE(reading.contains("[Book]"));
    // Only the [Book] sections are removed; the other settings stay in the file.
    EXPECT_TRUE(reading.contains("StatusLine=0"));
    form->OpenFile(older);
    EXPECT_EQ(view()->topPosition(), olderPlace);
    EXPECT_EQ(form->Library()->Books().size(), 2u);
}

// The library is rebuilt from the books the history names; the reader is
// told once, and the book asked for opens all the same.
TEST_F(MainFormReadingTest, ADamagedLibraryIsSetAsideToldOnceAndRebuilt)
{
    const QString read = WriteGbk("读过.txt", text);
    form->OpenFile(read);
    form.reset();
    // 4096 bytes of 'x' cannot be read as a database.
    app.write("Library.db", QByteArray(4096, 'x'));
    boxes.clear();

    const QString asked = WriteGbk("要读.txt", Chapter(50));
    Restart(asked);
    EXPECT_EQ(form->ShownFileName(), asked);
    // Lets pending events run, so any message box raised during startup is recorded before the
    // boxes are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("书架数据库已损坏，已另存为 Library.damaged-")));
    EXPECT_FALSE(boxes[0].text.contains(u'\n'));
    EXPECT_EQ(QDir(app.path()).entryList({"Library.damaged-*"}).size(), 1);
    QStringList known;
    for (const TBookPlace& book : form->Library()->Books()) {
        known << book.FileName;
    }
    // The rebuilt library holds both the book asked for and the one named by the history.
    EXPECT_EQ(known, (QStringList{asked, read}));

    Restart();
    QCoreApplication::processEvents();
    // The damaged file was moved aside, so the second start finds a library and shows no message.
    EXPECT_EQ(boxes.size(), 1) << "told once";
}

TEST_F(MainFormReadingTest, WindowPlaceAndMaximizedStateComeBack)
{
    form->setGeometry(40, 50, 700, 500);
    Restart();
    EXPECT_EQ(form->geometry(), QRect(40, 50, 700, 500));
    form->showMaximized();
    Restart();
    EXPECT_TRUE(form->isMaximized());
    form->showNormal();
    // Leaving the maximized state returns to the saved normal geometry.
    EXPECT_EQ(form->geometry(), QRect(40, 50, 700, 500));
}

TEST_F(MainFormReadingTest, StartArgumentOpensLikeADropAndAMissingOneIsReported)
{
    const QString path = WriteGbk("书.txt", text);
    Restart(path);
    EXPECT_EQ(form->ShownFileName(), path);
    EXPECT_EQ(form->FileHistory()->GetList(), QStringList{path});
    EXPECT_TRUE(boxes.isEmpty());

    const QString missing = app.file("不在.txt");
    Restart(missing);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, missing + QStringLiteral(" 文件不存在!"));
    // A missing argument is still added to the history.
    EXPECT_EQ(form->FileHistory()->GetList().last(), missing);
    EXPECT_TRUE(view()->text().isEmpty()) << "no argument shown, and not the last book either";
}

TEST_F(MainFormReadingTest, HandedOverBookReplacesTheShownOne)
{
    form->OpenFile(WriteGbk("一.txt", QStringLiteral("第一本")));
    form->showMinimized();
    // A handed-over file also restores the minimized window.
    form->OpenHandedOver(WriteGbk("二.txt", QStringLiteral("第二本")));
    EXPECT_EQ(view()->text(), QStringLiteral("第二本"));
    EXPECT_FALSE(form->isMinimized());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("二.txt - 墨舟文本阅读器"));
}

TEST_F(MainFormReadingTest, OpenDialogStartsBesideTheLastBookAndCtrlOOpensIt)
{
    QDir(app.path()).mkdir("书架");
    form->OpenFile(WriteGbk("书架/书.txt", text));
    QString directory;
    // Records the directory the open dialog starts in and rejects the dialog, so the test never
    // blocks.
    platform::setModalHook([&](QDialog* dialog) {
        directory = qobject_cast<QFileDialog*>(dialog)->directory().absolutePath();
        return int(QDialog::Rejected);
    });
    // The Ctrl+O shortcut reaches the form only when its window is active.
    form->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return form->isActiveWindow(); }));
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(directory, QDir::cleanPath(app.file("书架")));
}
