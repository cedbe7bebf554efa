/*
 * Checks how the program turns pipe-separated caption and pattern pairs into Qt name filters, what
 * a non-native QFileDialog then lists under those filters, and which folder TOpenDialog starts in.
 * The folder test installs a hook through platform::setModalHook, so Execute returns as soon as
 * the hook has recorded the dialog's folder. ModalHookGuard removes that hook when the test ends.
 * listedNames reads the dialog's own QFileSystemModel, which fills in the background, so the tests
 * poll it through WaitFor.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>

#include "platform/widgets/Modal.h"
#include "platform/widgets/OpenDialog.h"
#include "tests/support/WaitFor.h"

namespace {

// Clears the hook in the destructor, so a failed ASSERT that returns from the test cannot leave
// the hook installed for later tests.
struct ModalHookGuard {
    ~ModalHookGuard() { platform::setModalHook({}); }
};

// Creates an empty file that QFile closes when it leaves scope. ASSERT_TRUE in a void helper
// returns only from this helper, not from the calling test.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The names the dialog lists in its current folder under its current
// filter, once its model has caught up.
QStringList listedNames(QFileDialog& dialog)
{
    // The model is a child of the non-native dialog. When none is found the list is empty, and
    // WaitFor keeps polling until it gives up.
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!model) {
        return {};
    }
    // Rows are read under the index of the dialog's current folder, and the model holds only the
    // entries that pass the selected name filter.
    const QModelIndex folder = model->index(dialog.directory().absolutePath());
    QStringList names;
    for (int row = 0; row < model->rowCount(folder); ++row) {
        names << model->fileName(model->index(row, 0, folder));
    }
    // Sorted so the comparison does not depend on the order in which the model fetched the
    // entries.
    names.sort();
    return names;
}

} // namespace

TEST(OpenDialog, FilterPairsBecomeQtFiltersNamingEachPatternOnce)
{
    struct Case {
        const char* pairs;
        QString filter;
    };
    // A caption whose parentheses name exactly its patterns is kept, and any other caption gets
    // the patterns appended in parentheses. Semicolons become spaces, *.* becomes * (even inside
    // the caption), and a final caption with no pattern is dropped.
    const Case cases[] = {
        {"Text(*.txt)|*.txt|*.*(*.*)|*.*", QStringLiteral("Text(*.txt);;*.*(*)")},
        {"Text files|*.txt|All files|*.*", QStringLiteral("Text files (*.txt);;All files (*)")},
        {"Books (*.txt;*.log)|*.txt;*.log", QStringLiteral("Books (*.txt *.log)")},
        {"All(*)|*.*", QStringLiteral("All(*)")},
        // Parentheses that hold something else are part of the caption.
        {"Text (UTF-8)|*.txt", QStringLiteral("Text (UTF-8) (*.txt)")},
        {"Logs(*.txt)|*.log", QStringLiteral("Logs(*.txt) (*.log)")},
        {"Odd|*.txt|Lonely", QStringLiteral("Odd (*.txt)")},
        {"", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pairs);
        EXPECT_EQ(QtFilterFromPairs(QString::fromUtf8(c.pairs)), c.filter);
    }
}

// What Qt makes of the program's own filter: two choices shown as written,
// and the second one lists files without a dot as well.
TEST(OpenDialog, TheEveryFileChoiceListsNamesWithoutADot)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // README has no dot, so only a filter of * lists it, not one of *.*.
    for (const char* name : {"README", "a.txt", "b.log"}) {
        touch(folder.filePath(QString::fromLatin1(name)));
    }
    QFileDialog dialog;
    // Without the native dialog Qt builds its own widget, so the QFileSystemModel that listedNames
    // needs exists as a child.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QtFilterFromPairs(QStringLiteral("Text(*.txt)|*.txt|*.*(*.*)|*.*")));
    dialog.setDirectory(folder.path());
    const QStringList filters = dialog.nameFilters();
    ASSERT_EQ(filters, QStringList({QStringLiteral("Text(*.txt)"), QStringLiteral("*.*(*)")}));

    const QStringList everyFile({QStringLiteral("README"), QStringLiteral("a.txt"), QStringLiteral("b.log")});
    dialog.selectNameFilter(filters[1]);
    // The streamed names show what the model listed if it never matches.
    EXPECT_TRUE(WaitFor([&] { return listedNames(dialog) == everyFile; })) << listedNames(dialog).join(' ').toStdString();
    dialog.selectNameFilter(filters[0]);
    EXPECT_TRUE(WaitFor([&] { return listedNames(dialog) == QStringList(QStringLiteral("a.txt")); }))
        << listedNames(dialog).join(' ').toStdString();
}

// The dialog starts in InitialDir when that is an existing folder, and
// where Qt starts it otherwise: in the folder a file dialog last showed.
TEST(OpenDialog, StartsInTheInitialFolderWhenItExists)
{
    QTemporaryDir folder;
    QTemporaryDir lastShown;
    ASSERT_TRUE(folder.isValid() && lastShown.isValid());
    const QString file = folder.filePath(QStringLiteral("book.txt"));
    touch(file);
    ModalHookGuard guard;
    QString startedIn;
    // Records the folder the dialog was set to and rejects it, so Execute returns false without
    // anyone clicking.
    platform::setModalHook([&](QDialog* dialog) {
        startedIn = static_cast<QFileDialog*>(dialog)->directory().absolutePath();
        return int(QDialog::Rejected);
    });
    struct Case {
        QString initialDir;
        QString expected;
    };
    // A trailing slash still names the folder. A missing path, a path to a file and an empty
    // string all fall back to the folder last shown.
    const Case cases[] = {
        {folder.path(), folder.path()},
        {folder.path() + '/', folder.path()},
        {folder.filePath(QStringLiteral("missing")), lastShown.path()},
        {file, lastShown.path()},
        {QString(), lastShown.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initialDir.toStdString());
        // Setting lastShown on a throwaway dialog makes it the folder Qt remembers, which is the
        // fallback the cases expect.
        QFileDialog().setDirectory(lastShown.path());
        TOpenDialog open;
        open.InitialDir = c.initialDir;
        EXPECT_FALSE(open.Execute(nullptr));
        EXPECT_EQ(startedIn, QDir(c.expected).absolutePath());
        EXPECT_TRUE(open.FileName.isEmpty()) << "nothing chosen";
    }
}
