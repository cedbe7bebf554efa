/*
 * Tests the window's text encodings: the order of the menu's items, Big5 and GB18030 books read
 * correctly without the menu, and an encoding picked from the menu kept for the book in the
 * library database across windows. The sample books and their expected UTF-8 text come from an
 * encodings directory beside the reader corpus.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>

#include "library/Library.h"
#include "reader/MainFormFM.h"
#include "reader/ReadingState.h"
#include "tests/reader/MainFormFixture.h"

namespace {

QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(READER_CORPUS_DIR "/../encodings/") + QString::fromLatin1(name));
    // A file that cannot be opened gives an empty array, which the tests assert against.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

using MainFormEncodingTest = MainFormTest;

TEST_F(MainFormEncodingTest, TheMenuOffersGB18030AndBig5AfterTheOthers)
{
    QStringList captions;
    for (const QAction* item : ui().pmChartsetCode->actions()) {
        captions << item->text();
    }
    EXPECT_EQ(captions, (QStringList{"ANSI 编码", "UCS2 编码", "UTF8 编码", "UTF8 无 BOM 编码", "GB18030", "Big5"}));
}

TEST_F(MainFormEncodingTest, BooksFromTaiwanAndHongKongOpenReadableWithoutTheMenu)
{
    for (const char* book : {"sample.big5.txt", "short.big5.txt", "sample.gb18030.txt"}) {
        const QByteArray bytes = Fixture(book);
        ASSERT_FALSE(bytes.isEmpty()) << book;
        const QString expected =
            QString::fromUtf8(Fixture((QByteArray(book).chopped(4) + ".utf8.txt").constData()));
        form->OpenFile(app.write(QString::fromLatin1(book), bytes));
        EXPECT_EQ(view()->text(), expected) << book;
    }
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MainFormEncodingTest, AChosenEncodingIsRememberedForTheBook)
{
    // The menu's choice wins over detection and stays with the book.
    const QString name = app.write("台.txt", Fixture("short.big5.txt"));
    const QString expected = QString::fromUtf8(Fixture("short.big5.utf8.txt"));
    form->OpenFile(name);
    ui().mmBig5CharSet->trigger();
    EXPECT_EQ(view()->text(), expected);
    ui().mmGB18030CharSet->trigger();
    // Big5 bytes read as GB18030 give other text, so the menu rereads the file.
    EXPECT_NE(view()->text(), expected);
    ui().mmBig5CharSet->trigger();
    // Destroying the window stores the choice; the library is then read without a window.
    form.reset();

    EXPECT_EQ(TLibrary(app.file("Library.db")).Find(name)->Encoding, int(arx::ceBig5));
    form = std::make_unique<TMainForm>();
    form->show();
    // A new window shows the book as read under the stored choice.
    form->OpenFile(name);
    EXPECT_EQ(view()->text(), expected);
}
