/*
 * Checks arx::GetFileSize on files in a temporary app directory: -1 when nothing matches,
 * otherwise the byte count, with wildcard names resolved to a match.
 */
#include <gtest/gtest.h>

#include "arx/Arxbase.h"
#include "tests/support/TempAppDir.h"

TEST(GetFileSize, MissingEmptyAndWildcards)
{
    TempAppDir app;
    app.write("empty.txt", {});
    app.write("b-book.txt", QByteArray(1234, 'x'));
    app.write("a-book.txt", QByteArray(7, 'x'));
    EXPECT_EQ(arx::GetFileSize(app.file("missing.txt")), -1);
    EXPECT_EQ(arx::GetFileSize(app.file("empty.txt")), 0);
    EXPECT_EQ(arx::GetFileSize(app.file("b-book.txt")), 1234);
    // Both a-book.txt and b-book.txt match; 7 is a-book's size, so the earlier name wins.
    EXPECT_EQ(arx::GetFileSize(app.file("?-book.txt")), 7) << "first match in name order";
    EXPECT_EQ(arx::GetFileSize(app.file("*.none")), -1);
}
