/*
 * Checks TFolderWalk::Walk, which calls back for each book file under a folder and stops when a
 * shared flag is set. The tests build a real tree in a temporary directory and compare the found
 * paths relative to the root and sorted, so the order of the walk does not matter.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "library/FolderWalk.h"
#include "tests/support/TempAppDir.h"

namespace {

// The default flag is a temporary that lives until the end of the full expression holding the
// call, so it outlasts the walk.
QStringList Walk(const QString& root, const std::atomic<bool>& cancel = std::atomic<bool>(false))
{
    QStringList found;
    TFolderWalk::Walk(root, cancel, [&](const QString& path) { found << QDir(root).relativeFilePath(path); });
    found.sort();
    return found;
}

} // namespace

// A tree with everything a real disk may hold under a folder of books.
TEST(FolderWalk, FindsEveryBookAndPassesByLoopsFifosDevicesAndClosedFolders)
{
    TempAppDir app;
    const QString root = app.file("书库");
    QDir().mkpath(root + "/玄幻/完本");
    QDir().mkpath(root + "/都市");
    QDir().mkpath(root + "/锁住");
    app.write("书库/一.txt", "a");
    app.write("书库/玄幻/二.TXT", "b");
    app.write("书库/玄幻/完本/三.txt", "c");
    app.write("书库/都市/封面.jpg", "d");
    app.write("书库/锁住/看不到.txt", "e");
    // A fifo named .txt would block a reader; the expected list shows the walk passes it by.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/管道.txt").constData(), 0600), 0);
    // One link points to the parent and one to itself; neither may lead the walk in a loop or give
    // a book twice.
    ASSERT_EQ(::symlink("..", QFile::encodeName(root + "/玄幻/回到上层").constData()), 0);
    ASSERT_EQ(::symlink("自己", QFile::encodeName(root + "/自己").constData()), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(root + "/零.txt").constData()), 0);
    // A link to a device named .txt is skipped, while a link to a real book is listed under the
    // link's own name.
    ASSERT_EQ(::symlink("玄幻/完本/三.txt", QFile::encodeName(root + "/链接.txt").constData()), 0);
    ::chmod(QFile::encodeName(root + "/锁住").constData(), 0);

    // The case of the extension does not matter, and the .jpg is no book.
    const QStringList expected{"一.txt", "玄幻/二.TXT", "玄幻/完本/三.txt", "链接.txt"};
    // The locked folder gets its permissions back right after the walk, since a folder with mode 0
    // cannot be listed, even to remove it.
    QStringList found = Walk(root);
    ::chmod(QFile::encodeName(root + "/锁住").constData(), 0700);
    if (::geteuid() == 0) {
        found.removeOne("锁住/看不到.txt"); // root reads every folder
    }
    EXPECT_EQ(found, expected);
}

TEST(FolderWalk, StopsWhenCancelled)
{
    TempAppDir app;
    for (int i = 0; i < 50; ++i) {
        app.write(QStringLiteral("%1.txt").arg(i), "x");
    }
    std::atomic<bool> cancel(false);
    int seen = 0;
    // Walk returns false when cancelled, and the callback sees no file after the one that set the
    // flag.
    EXPECT_FALSE(TFolderWalk::Walk(app.path(), cancel, [&](const QString&) {
        if (++seen == 10) {
            cancel = true;
        }
    }));
    EXPECT_EQ(seen, 10);
    // A root that does not exist gives no files rather than an error.
    EXPECT_TRUE(Walk(app.file("不存在")).isEmpty());
}
