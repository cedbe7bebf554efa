#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QWidget>

#include "tests/support/TempAppDir.h"
#include "tests/support/WaitFor.h"
#include "tests/transform/ShownTextChecks.h"
#include "transform/ScriptConverter.h"
#include "transform/widgets/ShownTextController.h"
#include "view/TextView.h"
#include "view/TextViewFactory.h"

namespace {

QAction* Entry(const QMenu& menu, TScript script)
{
    for (QAction* action : menu.actions()) {
        if (action->data().toInt() == static_cast<int>(script)) {
            return action;
        }
    }
    return nullptr;
}

class ShownTextControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(600, 400);
        view = CreateTextView(&window);
        view->widget()->resize(window.size());
        window.show();
        cleaning.setCheckable(true);
        Make();
    }

    void Make()
    {
        delete controller;
        bookScripts.clear();
        defaultScripts.clear();
        controller = new TShownTextController({view, &bookScripts, &defaultScripts, &cleaning, &rules,
                                               app.file("Transform.ini"), app.file("CleaningRules.txt")},
                                              &window);
    }

    TempAppDir app;
    QWidget window;
    TTextView* view = nullptr;
    QMenu bookScripts;
    QMenu defaultScripts;
    QAction cleaning{QStringLiteral("净化")};
    QAction rules{QStringLiteral("净化规则…")};
    TShownTextController* controller = nullptr;
};

// The page at the place is shown at once; the whole book follows, and the
// same line stays at the top while it is swapped in.
TEST_F(ShownTextControllerTest, ThePlaceShowsAtOnceAndStaysWhenTheWholeComes)
{
    const QString book = Corpus(1'500'000);
    const QString expected = TScriptConverter::For(TScript::Traditional)->convert(book);
    const int place = static_cast<int>(book.indexOf(u'\n', book.size() / 2) + 1);
    QSignalSpy completed(controller, &TShownTextController::TextCompleted);

    controller->SetText(book, {QStringLiteral("s2t"), false}, place);
    ASSERT_TRUE(controller->Completing());
    const int top = view->topPosition();
    EXPECT_EQ(view->text().mid(top, 500), expected.mid(controller->ToShown(place), 500));
    EXPECT_EQ(controller->ToSource(top), place);

    ASSERT_TRUE(WaitFor([&] { return completed.count() == 1; }, 20000));
    EXPECT_FALSE(controller->Completing());
    EXPECT_EQ(view->text(), expected);
    EXPECT_EQ(controller->ToSource(view->topPosition()), place);
    EXPECT_TRUE(Entry(bookScripts, TScript::Traditional)->isChecked());
}

// Nothing chosen, nothing done: the text is the file's, with no work behind.
TEST_F(ShownTextControllerTest, WithoutAChoiceTheTextIsShownAsItIs)
{
    const QString book = Corpus(200'000);
    controller->SetText(book, {}, 1000);
    EXPECT_FALSE(controller->Completing());
    EXPECT_EQ(view->text(), book);
    EXPECT_EQ(controller->ToSource(777), 777);
    EXPECT_TRUE(Entry(bookScripts, TScript::None)->isChecked());
    EXPECT_FALSE(QFile::exists(app.file("CleaningRules.txt"))) << "no rules file for a reader who never cleans";
}

// The default for new books is kept in its file and applies to a book with
// no choice of its own; the menus and the switch ask for a look, keeping
// the other half of it.
TEST_F(ShownTextControllerTest, TheDefaultIsKeptAndChoicesAskForALook)
{
    Entry(defaultScripts, TScript::Taiwan)->trigger();
    Make();
    EXPECT_TRUE(Entry(defaultScripts, TScript::Taiwan)->isChecked());
    controller->SetText(QStringLiteral("简体\n"), {}, 0);
    EXPECT_EQ(controller->Script(), TScript::Taiwan);
    controller->SetText(QStringLiteral("简体\n"), {QStringLiteral("none"), true}, 0);
    EXPECT_EQ(controller->Script(), TScript::None);
    EXPECT_TRUE(cleaning.isChecked());

    QSignalSpy chosen(controller, &TShownTextController::LookChosen);
    Entry(bookScripts, TScript::HongKong)->trigger();
    cleaning.trigger();
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen[0][0].value<TBookLook>(), (TBookLook{QStringLiteral("s2hk"), true}));
    EXPECT_EQ(chosen[1][0].value<TBookLook>(), (TBookLook{QStringLiteral("none"), false}));
}

} // namespace

// The rules are written in Simplified characters, as clutter mostly is: a
// book going to Traditional is cleaned before, one coming to Simplified
// after its conversion.
TEST_F(ShownTextControllerTest, ClutterInSimplifiedIsCleanedWhicheverWayTheScriptGoes)
{
    const struct {
        const char* Script;
        QString Book;
        QString Shown;
    } cases[] = {
        {"s2t", QStringLiteral("他说这里的风景很美。\n笔趣阁 免费阅读\n我们从这里出发。\n"),
         QStringLiteral("他說這裏的風景很美。\n我們從這裏出發。\n")},
        {"t2s", QStringLiteral("他說這裏的風景很美。\n筆趣閣 免費閱讀\n我們從這裏出發。\n"),
         QStringLiteral("他说这里的风景很美。\n我们从这里出发。\n")},
    };
    for (const auto& c : cases) {
        controller->SetText(c.Book, {QLatin1String(c.Script), true}, 0);
        ASSERT_TRUE(WaitFor([&] { return !controller->Completing(); }, 20000));
        EXPECT_EQ(view->text(), c.Shown) << c.Script;
    }
}
