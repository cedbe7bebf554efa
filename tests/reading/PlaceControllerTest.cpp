/*
 * Tests TPlaceController, which keeps the shown book's reading place in a TLibrary whose database
 * lives in a temporary folder. Show does what the window does on opening a book: it writes the
 * file, puts its text in the view, scrolls to the remembered place and reports the book shown.
 * Note then writes the view's current place when it has moved. Progress is read through a callback
 * from the fixture's progress field. The tests cover when a place is written and which chapter
 * name stands, the chapter rule and look kept per book, mapping shown positions back to the file's
 * text, and switching remembering off.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <QWidget>

#include "library/Library.h"
#include "reading/PlaceController.h"
#include "tests/support/TempAppDir.h"
#include "view/TextView.h"
#include "view/TextViewFactory.h"

namespace {

// Each line carries its tag and number, so text.indexOf("甲 第300行") finds exactly one line.
QString Lines(int count, const QString& tag)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("%1 第%2行，床前明月光，疑是地上霜。\n").arg(tag).arg(i);
    }
    return text;
}

} // namespace

// The place controller over a real library and view; the progress is the
// test's to set, as the window's chapters would.
class PlaceControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(600, 400);
        view = CreateTextView(&window);
        view->widget()->resize(window.size());
        window.show();
        places = new TPlaceController(&library, view, [this] { return progress; }, &window);
    }

    QString Show(const QString& name, const QString& text)
    {
        // The written file's path is the key the library and controller use for the book.
        const QString path = app.write(name, text.toUtf8());
        view->setText(text);
        // PlaceOf gives nothing for a book never seen, and the view then starts at 0.
        const std::optional<TBookPlace> place = places->PlaceOf(path);
        view->setTopPosition(place ? place->Position : 0);
        places->Shown(path, TBookPlace::NoEncoding, 0);
        return path;
    }

    TempAppDir app;
    // Members are built in declaration order, so the library's database file goes into the folder
    // app has already made, and the library is destroyed before that folder.
    TLibrary library{app.file("Library.db")};
    QWidget window;
    TTextView* view = nullptr;
    TPlaceController::TProgress progress;
    TPlaceController* places = nullptr;
};

TEST_F(PlaceControllerTest, APlaceIsWrittenWhenItMovesWithTheChapterLastKnown)
{
    const QString text = Lines(500, QStringLiteral("甲"));
    progress = {0, QStringLiteral("第一章")};
    const QString book = Show("甲.txt", text);
    // The time written on showing is kept to prove that a Note without movement writes nothing.
    const qint64 shownAt = library.Find(book)->LastRead;
    EXPECT_EQ(library.Find(book)->Chapter, QStringLiteral("第一章"));

    // The pause makes sure any rewrite would carry a later time than shownAt.
    QThread::msleep(5);
    places->Note();
    EXPECT_EQ(library.Find(book)->LastRead, shownAt) << "nothing moved, nothing written";

    view->setTopPosition(text.indexOf(QStringLiteral("甲 第300行")));
    // While chapters are being found again, the name is empty and only the percent is new.
    progress = {60, QString()}; // the chapters are being found again
    places->Note();
    EXPECT_EQ(library.Find(book)->Position, view->topPosition());
    EXPECT_EQ(library.Find(book)->Percent, 60);
    EXPECT_EQ(library.Find(book)->Chapter, QStringLiteral("第一章")) << "the chapter last known stands";

    // Showing another book and then this one again reads its place back from the library.
    Show("乙.txt", Lines(10, QStringLiteral("乙")));
    Show("甲.txt", text);
    EXPECT_EQ(view->topPosition(), text.indexOf(QStringLiteral("甲 第300行")));
    EXPECT_EQ(library.Find(book)->Chapter, QStringLiteral("第一章")) << "shown again while its chapters are found";
    EXPECT_EQ(library.LastBook(), book);
}

TEST_F(PlaceControllerTest, TheChapterRuleAndTheLookStayWithTheirBook)
{
    const TBookLook look{QStringLiteral("t2s"), true};
    const QString first = Show("甲.txt", Lines(50, QStringLiteral("甲")));
    places->SetChapterRule(QStringLiteral("第N章"));
    places->SetLook(look);
    // Reporting the same path again, even with other encoding values, keeps the book's rule and
    // look.
    places->Shown(first, 3, 3); // the same book in another encoding
    EXPECT_EQ(places->ChapterRule(), QStringLiteral("第N章"));
    EXPECT_EQ(places->Look(), look);
    const QString second = Show("乙.txt", Lines(50, QStringLiteral("乙")));
    EXPECT_TRUE(places->ChapterRule().isEmpty());
    EXPECT_EQ(places->Look(), TBookLook());
    // LookOf reads a book's stored look without showing it.
    EXPECT_EQ(places->LookOf(first), look);
    Show("甲.txt", Lines(50, QStringLiteral("甲")));
    EXPECT_EQ(places->ChapterRule(), QStringLiteral("第N章"));
    EXPECT_EQ(places->Look(), look);
    // The encoding stored is the one from the last Show, NoEncoding, not the 3 reported earlier.
    EXPECT_EQ(library.Find(first)->Encoding, TBookPlace::NoEncoding);
    EXPECT_EQ(library.Find(first)->Look, look);
    EXPECT_EQ(library.Find(second)->Look, TBookLook());
}

// The view may show the book converted or cleaned; the place is kept in
// the file's own text.
TEST_F(PlaceControllerTest, ThePlaceIsKeptInTheFilesText)
{
    const QString book = Show("甲.txt", Lines(500, QStringLiteral("甲")));
    // The view's position is stored plus 7; a top of 2000, say, would be kept as 2007.
    places->SetPositionMap([](int shown) { return shown + 7; });
    view->setTopPosition(2000);
    places->Note();
    EXPECT_EQ(library.Find(book)->Position, view->topPosition() + 7);
}

TEST_F(PlaceControllerTest, SwitchedOffNothingIsFoundOrWrittenAndThePlaceSoFarIsKept)
{
    const QString text = Lines(500, QStringLiteral("甲"));
    const QString book = Show("甲.txt", text);
    const int reached = text.indexOf(QStringLiteral("甲 第200行"));
    view->setTopPosition(reached);
    // Switching off first notes the place reached, so it is not lost.
    places->SetRemember(false);
    EXPECT_EQ(library.Find(book)->Position, reached) << "noted as it was switched off";
    // While off, no place is offered and no last book is known.
    EXPECT_FALSE(places->PlaceOf(book));
    EXPECT_TRUE(places->LastBook().isEmpty());
    view->setTopPosition(0);
    places->Note();
    EXPECT_EQ(library.Find(book)->Position, reached);

    // Cleared forgets the shown file, so turning remembering back on leaves Note nothing to write.
    places->Cleared();
    EXPECT_TRUE(places->ShownFile().isEmpty());
    places->SetRemember(true);
    places->Note();
    EXPECT_EQ(library.Find(book)->Position, reached) << "no book on show, nothing noted";
}
