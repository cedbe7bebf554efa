#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include "bookmarks/widgets/AddBookmarkFormFM.h"
#include "library/Library.h"
#include "tests/reader/MainFormFixture.h"
#include "transform/ScriptConverter.h"
#include "transform/widgets/CleaningRulesDialog.h"
#include "view/text/BookChapters.h"

namespace {

QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(READER_CORPUS_DIR "/../encodings/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// More than the lines made at once around the place, so that the rest of
// the book is made in the background.
template <typename Text>
Text Repeated(const Text& part, int times)
{
    Text whole;
    for (int i = 0; i < times; ++i) {
        whole += part;
    }
    return whole;
}

QAction* Entry(const QMenu* menu, TScript script)
{
    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == static_cast<int>(script)) {
            return action;
        }
    }
    return nullptr;
}

class MainFormShownTextTest : public MainFormTest {
protected:
    // The view holds `text` once the whole book is made.
    bool Shows(const QString& text) { return WaitFor([&] { return view()->text() == text; }, 10000); }

    void Choose(TScript script) { Entry(ui().pmBookScript, script)->trigger(); }

    int AddBookmarkAt(int shown)
    {
        view()->setSelStart(shown);
        int stored = -1;
        platform::setModalHook([&](QDialog* dialog) {
            auto* add = qobject_cast<TAddBookmarkForm*>(dialog);
            stored = add->FPos;
            add->btnAdd->click();
            return add->result();
        });
        ui().mmAddBookmark1->trigger();
        platform::setModalHook({});
        return stored;
    }
};

// A Traditional book read in Simplified: the view, its chapters and search
// see Simplified text, while a bookmark and the place are kept in the
// file's own text and land on the same sentence with conversion off.
TEST_F(MainFormShownTextTest, ATraditionalBookReadInSimplifiedKeepsItsPlacesInTheFile)
{
    const QString book = app.write("台灣小說.txt", Repeated(Fixture("sample.big5.txt"), 12));
    const QString traditional = Repeated(QString::fromUtf8(Fixture("sample.big5.utf8.txt")), 12);
    const QString simplified = TScriptConverter::For(TScript::Simplified)->convert(traditional);
    form->OpenFile(book);
    ASSERT_EQ(view()->text(), traditional);

    Choose(TScript::Simplified);
    ASSERT_TRUE(Shows(simplified));
    ASSERT_TRUE(WaitFor([&] { return ui().BookChapters->Chapters().size() == 12 * 8; }));
    EXPECT_EQ(ui().BookChapters->Chapters()[1].Title, QStringLiteral("第2章 帝王师不得，"));
    EXPECT_GE(view()->findText(QStringLiteral("千山万山如火发"), 0, view()->textLength()), 0);

    // A sentence in the ninth copy, where lengths have moved a little.
    const QString sentence = QStringLiteral("因登巨石知來處");
    const int source = static_cast<int>(traditional.indexOf(sentence, traditional.size() * 8 / 12));
    const int shown = static_cast<int>(
        simplified.indexOf(TScriptConverter::For(TScript::Simplified)->convert(sentence), simplified.size() * 8 / 12));
    ASSERT_GT(source, 0);
    EXPECT_EQ(AddBookmarkAt(shown), source);
    // The top of the view is a line's start.
    const int shownLine = static_cast<int>(simplified.lastIndexOf(u'\n', shown) + 1);
    const int sourceLine = static_cast<int>(traditional.lastIndexOf(u'\n', source) + 1);
    view()->setTopPosition(shownLine);

    Choose(TScript::None);
    ASSERT_TRUE(Shows(traditional));
    EXPECT_EQ(view()->topPosition(), sourceLine) << "the place stays";
    ui().btnBookmark->click();
    ui().pmBookmark->actions().constLast()->trigger();
    ui().pmBookmark->hide();
    EXPECT_EQ(view()->selStart(), source);

    // The choice is the book's: kept with its place across a restart.
    Choose(TScript::Simplified);
    ASSERT_TRUE(Shows(simplified));
    view()->setTopPosition(shownLine);
    form.reset();
    EXPECT_EQ(TLibrary(app.file("Library.db")).Find(book)->Look, (TBookLook{QStringLiteral("t2s"), false}));
    form = std::make_unique<TMainForm>();
    form->show();
    form->OpenFile(book);
    ASSERT_TRUE(Shows(simplified));
    EXPECT_EQ(view()->topPosition(), shownLine);
    EXPECT_TRUE(boxes.isEmpty());
}

QString ClutteredChapter(int chapter)
{
    return QStringLiteral("第%1章 出山\r\n").arg(chapter) + Chapter(30)
           + QStringLiteral("\u200b　　请记住本站域名：www.biquge.com\r\n")
           + QStringLiteral("　　他说完\u200b便走了。本章未完，点击下一页继续阅读\r\n\r\n\r\n\r\n\r\n") + Chapter(30);
}

// Cleaning takes the clutter out of what is shown, the place staying on
// its line, and the rules dialog says what each rule changed and switches
// rules off for good.
TEST_F(MainFormShownTextTest, CleaningTakesClutterOutAndTheDialogCountsAndSwitchesRules)
{
    QString text;
    for (int i = 1; i <= 40; ++i) {
        text += ClutteredChapter(i);
    }
    // UTF-8: GBK holds no zero-width space.
    const QString book = app.write("网文.txt", text.toUtf8());
    form->OpenFile(book);
    const QString line = QStringLiteral("　　第7行，床前明月光");
    view()->setTopPosition(static_cast<int>(text.indexOf(line, text.size() / 2)));

    ui().mnCleaning->trigger();
    ASSERT_TRUE(WaitFor([&] { return !view()->text().contains(QStringLiteral("本站")); }, 10000));
    ASSERT_TRUE(WaitFor([&] { return !view()->text().contains(QChar(0x200b)); }, 10000));
    EXPECT_FALSE(view()->text().contains(QStringLiteral("本章未完")));
    EXPECT_FALSE(view()->text().contains(QStringLiteral("\r\n\r\n\r\n")));
    EXPECT_TRUE(view()->text().contains(QStringLiteral("　　他说完便走了。\r\n\r\n")));
    EXPECT_TRUE(view()->text().mid(view()->topPosition()).startsWith(line));
    EXPECT_TRUE(ui().mnCleaning->isChecked());

    QStringList counts;
    platform::setModalHook([&](QDialog* dialog) {
        auto* rules = qobject_cast<TCleaningRulesDialog*>(dialog);
        QTableWidget* table = rules->Table();
        WaitFor([&] {
            for (int row = 0; row < table->rowCount(); ++row) {
                if (table->item(row, TCleaningRulesDialog::CountColumn)->text() == QStringLiteral("…")) {
                    return false;
                }
            }
            return true;
        });
        for (int row = 0; row < table->rowCount(); ++row) {
            counts << table->item(row, TCleaningRulesDialog::CountColumn)->text();
        }
        // The advertising lines back.
        table->findItems(QStringLiteral("网址和广告行"), Qt::MatchExactly).value(0)->setCheckState(Qt::Unchecked);
        return int(QDialog::Accepted);
    });
    ui().mnCleaningRules->trigger();
    platform::setModalHook({});
    // Runs of blank lines, zero-width spaces, advertising lines, notes.
    EXPECT_EQ(counts, (QStringList{"40", "80", "40", "40"}));

    // Until the whole book is made, the text past the place is the file's.
    EXPECT_TRUE(WaitFor(
        [&] {
            const QString shown = view()->text();
            return shown.contains(QStringLiteral("本站")) && !shown.contains(QStringLiteral("本章未完"));
        },
        10000));
    EXPECT_TRUE(QString::fromUtf8(app.read("CleaningRules.txt")).contains(QStringLiteral("off\t")));
    form.reset();
    EXPECT_TRUE(TLibrary(app.file("Library.db")).Find(book)->Look.Clean);
    EXPECT_TRUE(boxes.isEmpty());
}

// A rule that cannot be used is told once, with its line, and the others
// still clean.
TEST_F(MainFormShownTextTest, ABrokenRuleIsToldOnceWithItsLine)
{
    app.write("CleaningRules.txt", QStringLiteral("# 规则\non\t坏的\t([\t\non\t零宽\t\u200b\t\n").toUtf8());
    const QString book = app.write("书.txt", (QStringLiteral("甲\u200b乙\r\n") + Chapter(5)).toUtf8());
    form->OpenFile(book);
    ui().mnCleaning->trigger();
    ASSERT_TRUE(WaitFor([&] { return view()->text() == QStringLiteral("甲乙\r\n") + Chapter(5); }));
    ASSERT_TRUE(WaitFor([&] { return !boxes.isEmpty(); }));
    form->OpenFile(book);
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("第 2 行"))) << boxes[0].text.toStdString();
}

} // namespace
