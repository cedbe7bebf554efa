/*
 * Drives the reader's main window through a shared fixture: each test opens books with OpenFile,
 * clicks buttons or triggers menu actions, then checks the text view, the file history, the timers
 * and what reached Config.ini in the temporary program directory. Modal dialogs never block,
 * because a hook set with platform::setModalHook answers them in place of a user and returns the
 * dialog result. The fixture's boxes list holds the message boxes shown. The two MainFormLifetime
 * tests build their own form inside a scope, so the settings saved when it is destroyed can be
 * observed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "platform/CodePage.h"
#include "platform/widgets/FindDialog.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/Modal.h"
#include "reader/Application.h"
#include "reader/Config.h"
#include "reader/Display.h"
#include "reader/MainFormFM.h"
#include "tests/reader/MainFormFixture.h"
#include "tests/support/TempAppDir.h"
#include "view/TextView.h"

// Pins the starting state: the default size and scrollbar width, the auto-display combo on its
// stop entry, scroll period 1000 and page period 10, only the ad timer running at 5000 ms, and the
// context menu's item order with each separator written as "-".
TEST_F(MainFormTest, WindowHasItsTitleSizeAndControls)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("墨舟文本阅读器"));
    EXPECT_EQ(form->size(), QSize(674, 436));
    EXPECT_EQ(ui().bsSkinScrollBar1->width(), 19);
    EXPECT_EQ(ui().cbbAutoDisplay->currentText(), QStringLiteral("停止滚动"));
    EXPECT_EQ(ui().edtAutoScroll->value(), 1000);
    EXPECT_EQ(ui().edtAutoPage->value(), 10);
    EXPECT_TRUE(ui().AdTimer->isActive());
    EXPECT_EQ(ui().AdTimer->interval(), 5000);
    EXPECT_FALSE(ui().AutoScrollTimer->isActive());
    EXPECT_FALSE(ui().AutoPageTimer->isActive());
    QStringList richEditItems;
    for (QAction* a : ui().pmRichEditMenu->actions()) {
        richEditItems << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    EXPECT_EQ(richEditItems, (QStringList{"添加书签", "书签管理", "-", "复制", "在谷歌搜索", "在百度搜索"}));
}

TEST_F(MainFormTest, OpensAGbkBookThroughTheOpenDialog)
{
    const QString text = QStringLiteral("第一章 天地玄黄\r\n") + Chapter(5);
    const QString path = WriteGbk("书.txt", text);
    QString filter;
    // The hook answers the file dialog: it records the name filters joined the same way the check
    // expects, selects the book and accepts.
    platform::setModalHook([&](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        filter = files->nameFilters().join(";;");
        files->selectFile(path);
        return int(QDialog::Accepted);
    });
    ui().btnOpen->click();
    EXPECT_EQ(filter, QStringLiteral("Text(*.txt);;*.*(*)"));
    EXPECT_EQ(form->CurrentFileName(), path);
    EXPECT_TRUE(view()->text().startsWith(QStringLiteral("第一章 天地玄黄")));
    EXPECT_EQ(form->FileHistory()->GetList(), QStringList{path});
    // The history is written to Config.ini, in the ANSI code page, as soon as the book opens
    // rather than only at exit, hence the encodeAnsi comparison.
    EXPECT_TRUE(app.read("Config.ini").contains(platform::encodeAnsi(path))) << "history saved at once";
}

TEST_F(MainFormTest, CancelledOpenDialogChangesNothing)
{
    // Rejecting the dialog must leave no current file and must not even create Config.ini.
    platform::setModalHook([](QDialog*) { return int(QDialog::Rejected); });
    ui().btnOpen->click();
    EXPECT_TRUE(form->CurrentFileName().isEmpty());
    EXPECT_FALSE(QFile::exists(app.file("Config.ini")));
}

TEST_F(MainFormTest, DroppingSeveralFilesOpensOnlyTheFirst)
{
    const QString first = WriteGbk("一.txt", QStringLiteral("第一本书"));
    const QString second = WriteGbk("二.txt", QStringLiteral("第二本书"));
    // Both paths arrive in one drop; only the first is opened and entered in the history.
    Drop({first, second});
    EXPECT_EQ(form->CurrentFileName(), first);
    EXPECT_EQ(view()->text(), QStringLiteral("第一本书"));
    EXPECT_EQ(form->FileHistory()->GetList(), QStringList{first});
}

TEST_F(MainFormTest, EachEncodingRereadsTheFile)
{
    const QString text = QStringLiteral("中文ab");
    // A UTF-8 byte-order mark before the text lets the first open detect the encoding and hide the
    // mark.
    const QString path = app.write("utf8.txt", QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    form->OpenFile(path);
    EXPECT_EQ(view()->text(), text) << "mark detected";

    struct Case {
        QAction* item;
        QString expected;
    } cases[] = {
        {ui().mmANSICharSet, platform::decodeAnsi(QByteArray("\xEF\xBB\xBF") + text.toUtf8())},
        {ui().mnUTF8BOMCharSet, QChar(0xFEFF) + text},
        {ui().mmUTF8CharSet, text},
    };
    // Each item rereads the same file: ANSI shows the mark's bytes decoded as ANSI text, the
    // UTF-8-with-mark item keeps U+FEFF as the first character, and plain UTF-8 drops it.
    for (const Case& c : cases) {
        c.item->trigger();
        EXPECT_EQ(view()->text(), c.expected) << c.item->text().toStdString();
    }

    // The file changed on disk: the encoding switch picks up the new bytes.
    app.write("utf8.txt", QByteArray("\xFF\xFE") + QByteArray("\x2D\x4E\x87\x65", 4));
    // The file now starts with FF FE, and the UCS-2 item reads these new bytes from disk rather
    // than reusing the earlier load.
    ui().mmUCS2CharSet->trigger();
    EXPECT_EQ(view()->text(), QStringLiteral("中文"));
    EXPECT_EQ(form->FileHistory()->GetList().size(), 1) << "an encoding switch does not touch the history";
}

TEST_F(MainFormTest, FindWalksForwardsThroughEveryOccurrenceAndStops)
{
    const QString text = QStringLiteral("一轮明月几时有，把酒问青天。MINGyue明月，明月！");
    form->OpenFile(WriteGbk("find.txt", text));
    ui().btnFind->click();
    TFindDialog* find = ui().dlgFind1;
    EXPECT_TRUE(find->isVisible());
    find->SetFindText(QStringLiteral("明月"));
    QList<int> found;
    // Traced over the text, the search string sits at UTF-16 offsets 2, 21 and 24; the middle one
    // follows the seven letters of MINGyue at 14 to 20.
    for (int i = 0; i < 3; ++i) {
        find->FindNextButton()->click();
        found << view()->selStart();
        EXPECT_EQ(view()->selectedText(), QStringLiteral("明月"));
    }
    EXPECT_EQ(found, (QList<int>{2, 21, 24}));
    // Past the last occurrence: the caret moves one on and nothing is selected.
    const int last = view()->selStart();
    // After the match at 24 the search starts one past it and finds nothing, so the caret ends at
    // 25 with an empty selection.
    find->FindNextButton()->click();
    EXPECT_EQ(view()->selStart(), last + 1);
    EXPECT_TRUE(view()->selectedText().isEmpty());

    // Letter case is ignored.
    view()->setSelStart(0);
    find->SetFindText(QStringLiteral("mingYUE"));
    find->FindNextButton()->click();
    EXPECT_EQ(view()->selectedText(), QStringLiteral("MINGyue"));

    // A four-byte character is one step, not a match found over and over.
    form->OpenFile(app.write("ext-b.txt", QStringLiteral("ab𠀀x\r\n𠀀y").toUtf8()));
    find->SetFindText(QStringLiteral("𠀀"));
    found.clear();
    for (int i = 0; i < 3; ++i) {
        find->FindNextButton()->click();
        found << view()->selStart();
    }
    // Offsets in UTF-16 units: a and b, the pair at 2..3, x at 4, CR LF at 5..6, the second pair
    // at 7..8 and y at 9; the third click finds no further match and steps over the whole pair
    // from 7 to 9 instead of landing between its halves.
    EXPECT_EQ(found, (QList<int>{2, 7, 9})) << "the last step moves past the pair";
}

TEST_F(MainFormTest, CopyPutsTheSelectionOnTheClipboard)
{
    form->OpenFile(WriteGbk("copy.txt", QStringLiteral("天地玄黄，宇宙洪荒。")));
    // A selection of two characters from offset 2 is copied exactly.
    view()->setSelStart(2);
    view()->setSelLength(2);
    ui().mmTextCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("玄黄"));
    // Moving the caret clears the selection, so copying then puts an empty string on the clipboard
    // and replaces the earlier text.
    view()->setSelStart(0);
    ui().mmTextCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

TEST_F(MainFormTest, AutoScrollMovesTheScrollBarAndOpeningStopsIt)
{
    form->OpenFile(WriteGbk("long.txt", Chapter(400)));
    ui().edtAutoScroll->setValue(20);
    ui().cbbAutoDisplay->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, the signal the form acts on, so the test
    // emits it; index 1 starts the scroll timer with the spin box value as its period in
    // milliseconds, here 20.
    emit ui().cbbAutoDisplay->activated(1);
    ASSERT_TRUE(ui().AutoScrollTimer->isActive());
    EXPECT_EQ(ui().AutoScrollTimer->interval(), 20);
    QScrollBar* bar = ui().bsSkinScrollBar1;
    // The scroll bar needs room to move; 400 chapters give more than ten steps.
    ASSERT_GT(bar->maximum(), 10);
    EXPECT_TRUE(WaitFor([&] { return bar->value() >= 3; }));

    // Opening another book stops the timer, resets the combo to index 0 and puts the scroll bar
    // back at the top.
    form->OpenFile(WriteGbk("other.txt", Chapter(3)));
    EXPECT_FALSE(ui().AutoScrollTimer->isActive());
    EXPECT_EQ(ui().cbbAutoDisplay->currentIndex(), 0);
    EXPECT_EQ(bar->value(), 0);

    // Choosing an encoding stops it too.
    ui().cbbAutoDisplay->setCurrentIndex(1);
    emit ui().cbbAutoDisplay->activated(1);
    ASSERT_TRUE(ui().AutoScrollTimer->isActive());
    ui().mmUTF8CharSet->trigger();
    EXPECT_FALSE(ui().AutoScrollTimer->isActive());
    EXPECT_EQ(ui().cbbAutoDisplay->currentIndex(), 0);
}

TEST_F(MainFormTest, PageTurningPostsPageDownToTheView)
{
    form->OpenFile(WriteGbk("pages.txt", Chapter(400)));
    // The page period is in seconds: a value of 1 gives a 1000 ms timer, and index 2 selects page
    // turning with the scroll timer left off.
    ui().edtAutoPage->setValue(1);
    emit ui().cbbAutoDisplay->activated(2);
    EXPECT_TRUE(ui().AutoPageTimer->isActive());
    EXPECT_FALSE(ui().AutoScrollTimer->isActive());
    EXPECT_EQ(ui().AutoPageTimer->interval(), 1000);
    // One tick, without waiting a second for it.
    const int before = view()->selStart();
    // Calling the tick directly stands in for the timer; the page-down it posts is handled later
    // through the event loop, hence WaitFor.
    form->Display()->PageTimerTick();
    EXPECT_TRUE(WaitFor([&] { return view()->selStart() > before; }));
    form->Display()->PageTimerTick();
    EXPECT_TRUE(WaitFor([&] { return ui().bsSkinScrollBar1->value() > 0; })) << "the view follows the caret";

    // Index 0 stops page turning.
    emit ui().cbbAutoDisplay->activated(0);
    EXPECT_FALSE(ui().AutoPageTimer->isActive());
}

TEST_F(MainFormTest, PeriodsBelowOneBecomeOne)
{
    // Both spin boxes have 1 as their minimum, so 0 is raised to 1, and the display's FScrollTime
    // and FPageTime follow the raised values.
    ui().edtAutoScroll->setValue(0);
    ui().edtAutoPage->setValue(0);
    EXPECT_EQ(ui().edtAutoScroll->value(), 1);
    EXPECT_EQ(ui().edtAutoPage->value(), 1);
    EXPECT_EQ(form->Display()->FScrollTime, 1);
    EXPECT_EQ(form->Display()->FPageTime, 1);
}

TEST_F(MainFormTest, HistoryKeepsTheLastTwentyOldestFirst)
{
    QStringList paths;
    // Opens 21 books; the history keeps 20, so book0 falls out and the rest stay oldest first,
    // matching paths.mid(1).
    for (int i = 0; i < 21; ++i) {
        paths << WriteGbk(QStringLiteral("book%1.txt").arg(i), QStringLiteral("书%1").arg(i));
        form->OpenFile(paths.last());
    }
    // Clicking the history button fills pmHistory with one action per entry and shows it; the menu
    // is hidden again before its actions are used.
    ui().btnHistory->click();
    QStringList items;
    for (QAction* a : ui().pmHistory->actions()) {
        items << a->text();
    }
    ui().pmHistory->hide();
    EXPECT_EQ(items, paths.mid(1));

    // Choosing an entry reopens it without moving it.
    ui().pmHistory->actions().first()->trigger();
    EXPECT_EQ(form->CurrentFileName(), paths[1]);
    EXPECT_EQ(view()->text(), QStringLiteral("书1"));
    EXPECT_EQ(form->FileHistory()->GetList(), paths.mid(1));
}

TEST_F(MainFormTest, MissingFileIsReportedRecordedAndLeavesTheViewAlone)
{
    form->OpenFile(WriteGbk("shown.txt", QStringLiteral("原来的书")));
    const QString missing = app.file("不存在.txt");
    // A path that does not exist brings one box with the path and a fixed suffix, leaves the
    // previous text in the view, and is still appended to the history.
    form->OpenFile(missing);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, missing + QStringLiteral(" 文件不存在!"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(view()->text(), QStringLiteral("原来的书"));
    EXPECT_EQ(form->FileHistory()->GetList().last(), missing);

    // With a missing current file the encoding items only stop the display.
    ui().mmUTF8CharSet->trigger();
    // No second box: the encoding item does not try to reread the missing file.
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(view()->text(), QStringLiteral("原来的书"));
}

TEST_F(MainFormTest, DeletedBookChosenFromTheHistoryIsReportedAndStaysListed)
{
    const QString gone = WriteGbk("gone.txt", QStringLiteral("将被删除"));
    form->OpenFile(gone);
    form->OpenFile(WriteGbk("kept.txt", QStringLiteral("留下的书")));
    // Removing the older book after both opens leaves it first in the history but absent on disk.
    ASSERT_TRUE(QFile::remove(gone));
    ui().btnHistory->click();
    ui().pmHistory->hide();
    // The first action is gone.txt, oldest first; choosing it reports the missing file, keeps
    // kept.txt in the view and leaves both entries in their order.
    ui().pmHistory->actions().first()->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, gone + QStringLiteral(" 文件不存在!"));
    EXPECT_EQ(view()->text(), QStringLiteral("留下的书"));
    EXPECT_EQ(form->FileHistory()->GetList(), (QStringList{gone, app.file("kept.txt")}));
}

TEST_F(MainFormTest, BinaryFileShowsWhatItsEncodingYields)
{
    // Ten header bytes followed by 64 zeros, so the shown text must end at zz once the trailing
    // zeros are dropped.
    QByteArray bytes("PK\x03\x04\0\0\x14\0zz", 10);
    bytes += QByteArray(64, '\0');
    form->OpenFile(app.write("archive.zip", bytes));
    EXPECT_TRUE(view()->text().startsWith(QStringLiteral("PK\x03\x04\uFFFD\uFFFD\x14\uFFFDzz")))
        << "ANSI text, the zero bytes inside shown";
    EXPECT_TRUE(view()->text().endsWith("zz")) << "the zero padding at the end dropped";
}

TEST_F(MainFormTest, ConfirmedFontIsAppliedAndSavedCancelledWritesNothing)
{
    // With both dialogs rejected neither font nor color is applied, and no Config.ini appears.
    platform::setModalHook([](QDialog*) { return int(QDialog::Rejected); });
    ui().btnDispalyFont->click();
    ui().btnBackColor->click();
    EXPECT_FALSE(QFile::exists(app.file("Config.ini")));

    // Every dialog is accepted, and the color dialog is set to red 0x10, green 0x20, blue 0x30.
    platform::setModalHook([](QDialog* dialog) {
        if (auto* colors = qobject_cast<QColorDialog*>(dialog)) {
            colors->setCurrentColor(QColor(0x10, 0x20, 0x30));
        }
        return int(QDialog::Accepted);
    });
    ui().btnBackColor->click();
    const QByteArray ini = app.read("Config.ini");
    // The color is stored as one integer with red in the low byte and blue in the high byte:
    // 0x30*65536 + 0x20*256 + 0x10 = 3153936.
    EXPECT_TRUE(ini.contains("Color=3153936")) << ini.toStdString(); // 0x302010
    // Saving the color writes the whole settings group, not just the changed key.
    for (const char* key : {"Charset=", "Height=", "Name=", "Size=", "ScrollTime=", "PageTime="}) {
        EXPECT_TRUE(ini.contains(key)) << key;
    }
}

// Config.ini must not exist while the form lives and must hold the new scroll period once it is
// destroyed; a second form then reads the period back.
TEST(MainFormLifetime, SettingsAreWrittenOnceAtExit)
{
    TempAppDir app;
    {
        TMainForm form;
        form.Ui().edtAutoScroll->setValue(250);
        EXPECT_FALSE(QFile::exists(app.file("Config.ini")));
    }
    EXPECT_TRUE(app.read("Config.ini").contains("ScrollTime=250"));
    TMainForm again;
    EXPECT_EQ(again.Ui().edtAutoScroll->value(), 250);
}

TEST(MainFormLifetime, SettingsThatCannotBeWrittenAtExitAreReported)
{
    TempAppDir app;
    QList<platform::BoxRequest> boxes;
    // Message boxes are collected instead of shown; the handler is cleared after the form's scope
    // so it cannot outlast the test.
    platform::setMessageBoxHandler([&](const platform::BoxRequest& r) {
        boxes.append(r);
        return platform::BoxResult::Ok;
    });
    {
        TMainForm form;
        // A directory named Config.ini, made while the form is alive, makes the save in its
        // destructor fail, which must surface as one error box naming the file.
        ASSERT_TRUE(QDir().mkpath(app.file("Config.ini")));
    }
    platform::setMessageBoxHandler({});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("错误"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Config.ini"))) << boxes[0].text.toStdString();
}

TEST_F(MainFormTest, FileTooLargeForTheLoaderIsAClearErrorAndChangesNothingShown)
{
    form->OpenFile(WriteGbk("shown.txt", QStringLiteral("原来的书")));
    QFile huge(app.file("huge.txt"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 2 * 1024^3 = 2147483648 bytes, one past the largest int; the qint64 factor keeps the product
    // from overflowing.
    ASSERT_TRUE(huge.resize(qint64(2) * 1024 * 1024 * 1024)); // sparse: nothing is written
    huge.close();
    // OpenFile lets the loader's exception escape; its message must name the file, and the view
    // must still show the previous book.
    try {
        form->OpenFile(huge.fileName());
        FAIL() << "a 2 GiB file must be refused";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(huge.fileName())) << e.what();
    }
    EXPECT_EQ(view()->text(), QStringLiteral("原来的书"));
}

TEST_F(MainFormTest, UnwritableConfigIsReportedAndTheBookStillOpens)
{
    form->OpenFile(WriteGbk("shown.txt", QStringLiteral("原来的书")));
    const QString next = WriteGbk("next.txt", QStringLiteral("下一本"));
    // Config.ini cannot be replaced while a directory stands in its place.
    QFile::remove(app.file("Config.ini"));
    ASSERT_TRUE(QDir().mkpath(app.file("Config.ini")));
    // Boxes from the earlier open are cleared so only this open's box counts.
    boxes.clear();
    // The failed save is reported in one error box, while the history entry and the shown text are
    // updated regardless.
    form->OpenFile(next);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("错误"));
    EXPECT_TRUE(boxes[0].text.contains(app.file("Config.ini"))) << boxes[0].text.toStdString();
    EXPECT_EQ(form->FileHistory()->GetList().last(), next);
    EXPECT_EQ(view()->text(), QStringLiteral("下一本"));
}
