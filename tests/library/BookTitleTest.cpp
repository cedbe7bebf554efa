/*
 * Checks TBookTitle's two readers: FromFileName, which splits a file name into title and author
 * across the shapes web novel files come in, and AuthorInText, which finds an author line near the
 * start of a book's text.
 */
#include <gtest/gtest.h>

#include "library/BookTitle.h"

TEST(BookTitle, TheFileNameShapesOfWebNovels)
{
    struct Case {
        QString name;
        TBookTitle expected;
    };
    // Covered shapes: a title in 《》 with or without an author after it, and bracketed notes
    // dropped from either part. Also covered are separators of '-', an ASCII or full-width blank,
    // and 作者 with a colon of either width. A name that is only a separator or only a note stays
    // whole as the title.
    const Case cases[] = {
        {QStringLiteral("《诡秘之主》作者：爱潜水的乌贼"), {QStringLiteral("诡秘之主"), QStringLiteral("爱潜水的乌贼")}},
        {QStringLiteral("《诡秘之主》（校对版全本）作者：爱潜水的乌贼"), {QStringLiteral("诡秘之主"), QStringLiteral("爱潜水的乌贼")}},
        {QStringLiteral("《诡秘之主》作者: 爱潜水的乌贼 [精校版]"), {QStringLiteral("诡秘之主"), QStringLiteral("爱潜水的乌贼")}},
        {QStringLiteral("《凡人修仙传》"), {QStringLiteral("凡人修仙传"), QString()}},
        {QStringLiteral("凡人修仙传-忘语"), {QStringLiteral("凡人修仙传"), QStringLiteral("忘语")}},
        {QStringLiteral("凡人修仙传 - 忘语（全本）"), {QStringLiteral("凡人修仙传"), QStringLiteral("忘语")}},
        {QStringLiteral("凡人修仙传 忘语"), {QStringLiteral("凡人修仙传"), QStringLiteral("忘语")}},
        {QStringLiteral("凡人修仙传　忘语"), {QStringLiteral("凡人修仙传"), QStringLiteral("忘语")}},
        {QStringLiteral("凡人修仙传作者：忘语"), {QStringLiteral("凡人修仙传"), QStringLiteral("忘语")}},
        {QStringLiteral("凡人修仙传"), {QStringLiteral("凡人修仙传"), QString()}},
        {QStringLiteral("凡人修仙传【完结】"), {QStringLiteral("凡人修仙传"), QString()}},
        {QStringLiteral("Harry Potter"), {QStringLiteral("Harry"), QStringLiteral("Potter")}},
        {QStringLiteral("-"), {QStringLiteral("-"), QString()}},
        {QStringLiteral("（全本）"), {QStringLiteral("（全本）"), QString()}},
        {QString(), {}},
    };
    // The trace names the failing file name, since one loop covers every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(TBookTitle::FromFileName(c.name).Title, c.expected.Title);
        EXPECT_EQ(TBookTitle::FromFileName(c.name).Author, c.expected.Author);
    }
}

TEST(BookTitle, TheAuthorLineNearTheStart)
{
    EXPECT_EQ(TBookTitle::AuthorInText(QStringLiteral("诡秘之主\r\n\r\n作者：爱潜水的乌贼\r\n\r\n第一章")),
              QStringLiteral("爱潜水的乌贼"));
    // Blanks around the colon and the name are trimmed, and the author line may follow other
    // lines.
    EXPECT_EQ(TBookTitle::AuthorInText(QStringLiteral("书名：某书\n  作者 : 某人  \n")), QStringLiteral("某人"));
    // The line must begin, after blanks, with 作者; a mention inside a sentence is no author line.
    EXPECT_TRUE(TBookTitle::AuthorInText(QStringLiteral("第一章\n他说作者：不是这里\n")).isEmpty())
        << "a line that only mentions an author";
    // Forty lines come before the author line, past where AuthorInText looks.
    QString late = QStringLiteral("一行\n").repeated(40) + QStringLiteral("作者：太晚了\n");
    EXPECT_TRUE(TBookTitle::AuthorInText(late).isEmpty());
    // A 40-character name is not taken as an author.
    EXPECT_TRUE(TBookTitle::AuthorInText(QStringLiteral("作者：") + QString(40, u'长')).isEmpty());
}
