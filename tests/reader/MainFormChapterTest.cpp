/*
 * Drives the chapter features of the main form on GBK books. Opening a file starts a chapter scan
 * in TBookChapters that advances while events are processed, so the tests wait on Scanning()
 * before reading the list. The tests cover the panel's list and its jumps by Ctrl+PageUp/PageDown,
 * by click and by Enter; the rule chosen in the panel and the status-line switch surviving a
 * restart; the panel's open state and splitter width; a scan cancelled by a new book, with a
 * faulty rule reported once; full-text search hits; and Ctrl+F and F3 with the not-found hint.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include "platform/widgets/FindDialog.h"
#include "platform/widgets/MessageBox.h"
#include "reader/MainFormFM.h"
#include "reader/ReadingState.h"
#include "tests/reader/MainFormFixture.h"
#include "tests/support/WaitFor.h"
#include "view/ChapterPanel.h"
#include "view/text/BookChapters.h"

namespace {

QString Book(int chapters, const QString& word = QStringLiteral("第%1章 山路%1"))
{
    // The text starts with a title line and a blank line, so the first chapter heading is not at
    // the top.
    QString text = QStringLiteral("书名\r\n\r\n");
    for (int i = 1; i <= chapters; ++i) {
        // QString::arg fills every %1 with the same number, so chapter 3's heading reads "第3章
        // 山路3". Lines end in CRLF, which TopLine relies on to cut at '\r'.
        text += word.arg(i) + QStringLiteral("\r\n") + Chapter(8);
    }
    return text;
}

} // namespace

class MainFormChapterTest : public MainFormTest {
protected:
    // Opens a book and waits for its chapters.
    void OpenBook(const QString& name, const QString& text)
    {
        form->OpenFile(WriteGbk(name, text));
        ASSERT_TRUE(WaitFor([&] { return !chapters()->Scanning(); }, 10000));
    }
    TBookChapters* chapters() const { return ui().BookChapters; }
    TChapterPanel* panel() const { return ui().pnlChapters; }
    // Returns the line at the top of the view, from the top position up to the next carriage
    // return.
    QString TopLine() const
    {
        const QString text = view()->text();
        const int top = view()->topPosition();
        return text.mid(top, text.indexOf(u'\r', top) - top);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // QTest sends the key to the focus widget, so the window must be active and the view
        // focused first.
        form->activateWindow();
        ASSERT_TRUE(WaitFor([&] { return form->isActiveWindow(); }));
        view()->setViewFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }
};

TEST_F(MainFormChapterTest, ThePanelListsTheChaptersAndEveryWayJumpsToOne)
{
    OpenBook("书.txt", Book(30));
    ASSERT_EQ(chapters()->Chapters().size(), 30);
    EXPECT_EQ(chapters()->List().RuleName, QStringLiteral("第N章"));

    ui().btnChapters->click();
    ASSERT_TRUE(panel()->isVisible());
    QListView* list = panel()->ChapterList();
    EXPECT_EQ(list->model()->rowCount(), 30);

    // The first Ctrl+PageDown from the title page lands on chapter 1.
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(TopLine(), QStringLiteral("第1章 山路1")) << "from the title page to the first chapter";
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(TopLine(), QStringLiteral("第3章 山路3"));
    // Rows are zero-based, so row 2 is chapter 3.
    EXPECT_EQ(list->currentIndex().row(), 2) << "the current chapter is marked";
    EXPECT_TRUE(ui().lblStatus->text().startsWith(QStringLiteral("第3章 山路3"))) << ui().lblStatus->text().toStdString();
    EXPECT_TRUE(ui().lblStatus->text().endsWith(u'%'));
    Key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(TopLine(), QStringLiteral("第2章 山路2"));

    // A click on a row, and Enter on one.
    const QRect row = list->visualRect(list->model()->index(5, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(TopLine(), QStringLiteral("第6章 山路6"));
    list->setCurrentIndex(list->model()->index(19, 0));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(TopLine(), QStringLiteral("第20章 山路20"));

    // Plain Page Down still turns a page, not a chapter.
    Key(Qt::Key_PageDown);
    // After Enter on row 19 the top is chapter 20. Chapters()[20] is chapter 21's start, and a
    // page turn does not reach it.
    EXPECT_NE(view()->topPosition(), chapters()->Chapters()[20].Position);
}

TEST_F(MainFormChapterTest, TheChosenRuleAndTheStatusLineSwitchAreRemembered)
{
    // Chapters, and a numbered note in each.
    const QString name = WriteGbk("书.txt", Book(12, QStringLiteral("第%1章 山路%1\r\n%1、注释")));
    form->OpenFile(name);
    ASSERT_TRUE(WaitFor([&] { return !chapters()->Scanning(); }, 10000));
    EXPECT_EQ(chapters()->List().RuleName, QStringLiteral("第N章"));

    QComboBox* rules = panel()->RuleBox();
    // Item 0 is the automatic choice, with the rule it detected in parentheses.
    EXPECT_EQ(rules->itemText(0), QStringLiteral("自动（第N章）"));
    const int notes = rules->findText(QStringLiteral("数字标题"));
    ASSERT_GT(notes, 0);
    rules->setCurrentIndex(notes);
    // Emitted by hand, since a programmatic index change does not emit activated.
    emit rules->activated(notes);
    ASSERT_TRUE(WaitFor([&] { return !chapters()->Scanning(); }, 10000));
    EXPECT_EQ(chapters()->List().RuleName, QStringLiteral("数字标题"));
    ASSERT_EQ(chapters()->Chapters().size(), 12);
    // Under the chosen rule the chapters are the numbered lines: 12 of them, the first being
    // "1、注释".
    EXPECT_EQ(chapters()->Chapters()[0].Title, QStringLiteral("1、注释"));

    ui().chkStatusLine->click();
    EXPECT_FALSE(ui().lblStatus->isVisible());
    // Destroying the form acts as closing the program, so its settings are saved.
    form.reset();

    EXPECT_FALSE(QString::fromLatin1(app.read("Config.ini")).contains("Status")) << "Config.ini keeps its layout";
    // A new form on the same app folder acts as a restart.
    form = std::make_unique<TMainForm>();
    form->show();
    EXPECT_FALSE(ui().chkStatusLine->isChecked());
    EXPECT_FALSE(ui().lblStatus->isVisible());
    form->OpenFile(name);
    ASSERT_TRUE(WaitFor([&] { return !chapters()->Scanning(); }, 10000));
    // Reopening the same file brings back the rule chosen for it.
    EXPECT_EQ(chapters()->List().RuleName, QStringLiteral("数字标题"));
    EXPECT_EQ(panel()->RuleBox()->currentText(), QStringLiteral("数字标题"));
}

TEST_F(MainFormChapterTest, ThePanelComesBackAsItWasLeftAcrossRestarts)
{
    OpenBook("书.txt", Book(5));
    ui().btnChapters->click();
    ASSERT_TRUE(panel()->isVisible());
    ui().splReading->setSizes({280, ui().splReading->width() - 280});
    // On the first pass the panel was left open; that pass then closes it, so the second restart
    // must find it closed.
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "left open" : "left closed");
        form.reset();
        form = std::make_unique<TMainForm>();
        form->show();
        // An empty name opens no book at start.
        form->OpenAtStart(QString());
        EXPECT_EQ(ui().btnChapters->isChecked(), open);
        EXPECT_EQ(panel()->isVisible(), open);
        if (open) {
            EXPECT_EQ(ui().splReading->sizes().first(), 280);
            ui().btnChapters->click();
        }
    }
}

TEST_F(MainFormChapterTest, ANewBookCancelsTheOldScanAndABrokenRuleIsToldOnce)
{
    // The first rule's pattern has an unclosed parenthesis, so it cannot compile, while the second
    // rule is valid.
    app.write("ChapterRules.txt", QStringLiteral("坏规则 = ^(第\n第N章 = ^第\\d+章\n").toUtf8());
    // The 3000-chapter book starts a long scan, and opening the small book right after must cancel
    // it.
    form->OpenFile(WriteGbk("大.txt", Book(3000)));
    OpenBook("小.txt", Book(4));
    ASSERT_TRUE(WaitFor([&] { return boxes.size() == 1; }));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("坏规则"))) << boxes[0].text.toStdString();
    // Gives any late results from the cancelled scan a chance to arrive.
    QTest::qWait(50);
    ASSERT_EQ(chapters()->Chapters().size(), 4) << "only the book on show has its chapters";
    EXPECT_EQ(view()->text().mid(chapters()->Chapters()[3].Position, 4), QStringLiteral("第4章 "));

    OpenBook("又一本.txt", Book(5));
    QTest::qWait(50);
    // The same broken rule on a third book is not reported again.
    EXPECT_EQ(boxes.size(), 1) << "said once, not for every book";
}

TEST_F(MainFormChapterTest, FullTextSearchListsEveryHitWithItsChapterAndJumps)
{
    OpenBook("书.txt", Book(6, QStringLiteral("第%1章 明月%1")));
    ui().btnChapters->click();
    // ShowSearch switches the panel to its second tab, index 1.
    panel()->ShowSearch();
    EXPECT_EQ(panel()->Tabs()->currentIndex(), 1);
    panel()->SearchEdit()->setText(QStringLiteral("思故"));
    QTest::keyClick(panel()->SearchEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !panel()->Searching(); }, 10000));
    QListView* hits = panel()->HitList();
    // Six chapters with eight hits each give 6 × 8 = 48 rows.
    ASSERT_EQ(hits->model()->rowCount(), 6 * 8);
    EXPECT_EQ(panel()->HitCount()->text(), QStringLiteral("共找到 48 处"));
    const QString tenth = hits->model()->index(9, 0).data().toString();
    // Rows 0 to 7 belong to chapter 1, so row 9 is the second hit in chapter 2. Each row is
    // prefixed by its heading and a full-width colon, with the match in brackets.
    EXPECT_TRUE(tenth.startsWith(QStringLiteral("第2章 明月2："))) << tenth.toStdString();
    EXPECT_TRUE(tenth.contains(QStringLiteral("【思故】乡"))) << tenth.toStdString();

    QTest::mouseClick(hits->viewport(), Qt::LeftButton, {}, hits->visualRect(hits->model()->index(9, 0)).center());
    EXPECT_EQ(view()->selectedText(), QStringLiteral("思故"));
    // ChapterAt is zero-based, so 1 means chapter 2.
    EXPECT_EQ(chapters()->ChapterAt(view()->selStart()), 1);
    EXPECT_TRUE(TopLine().contains(QStringLiteral("思故")));

    // A new search replaces the old.
    panel()->Search(QStringLiteral("床前"));
    // The second search starts before the first finishes and replaces it. "明月1" matches only
    // chapter 1's heading, since there are just six chapters.
    panel()->Search(QStringLiteral("明月1"));
    ASSERT_TRUE(WaitFor([&] { return !panel()->Searching(); }, 10000));
    EXPECT_EQ(hits->model()->rowCount(), 1);

    OpenBook("另一本.txt", Book(2));
    // Opening a new book empties the hit list.
    EXPECT_EQ(hits->model()->rowCount(), 0) << "a new book clears the hits";
    EXPECT_TRUE(panel()->HitCount()->text().isEmpty());
}

TEST_F(MainFormChapterTest, CtrlFAndF3FindAndNothingMoreSaysSoInTheBand)
{
    OpenBook("书.txt", Book(2));
    Key(Qt::Key_F, Qt::ControlModifier);
    TFindDialog* dialog = ui().dlgFind1;
    ASSERT_TRUE(dialog->isVisible());
    dialog->SetFindText(QStringLiteral("山路2"));
    // The dialog sits where the match will be shown.
    const QPoint viewTop = view()->widget()->mapToGlobal(QPoint(0, 0));
    // The dialog is moved over the top of the view, where the match will appear, so the search
    // must move it aside.
    dialog->move(viewTop);
    Key(Qt::Key_F3);
    EXPECT_EQ(view()->selectedText(), QStringLiteral("山路2"));
    const QRect caret = view()->caretRect();
    ASSERT_FALSE(caret.isNull());
    // A band across the full view width at the caret's height, in global coordinates, to compare
    // with the dialog frame.
    const QRect line(view()->widget()->mapToGlobal(QPoint(0, caret.top())), QSize(view()->widget()->width(), caret.height()));
    EXPECT_FALSE(dialog->frameGeometry().intersects(line)) << "the dialog does not cover the match";

    EXPECT_FALSE(ui().lblFindHint->isVisible());
    Key(Qt::Key_F3);
    // No later match exists, so the selection is cleared and the hint shows instead of a box.
    EXPECT_TRUE(view()->selectedText().isEmpty()) << "nothing more: the selection is cleared";
    EXPECT_TRUE(ui().lblFindHint->isVisible());
    EXPECT_EQ(ui().lblFindHint->text(), QStringLiteral("未找到"));
    // The hint hides by itself within five seconds.
    EXPECT_TRUE(WaitFor([&] { return !ui().lblFindHint->isVisible(); }, 5000)) << "and it goes again";
}
