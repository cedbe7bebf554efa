// Saves of the user's three files where the disk refuses them: each fails
// with a reason the user can act on, and leaves no file changed or cut.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "bookmarks/widgets/AddBookmarkFormFM.h"
#include "platform/AppPaths.h"
#include "tests/reader/MainFormFixture.h"
#include "tests/reader/SavedFiles.h"
#include "tests/support/FileSizeLimit.h"

namespace {

// Warnings Qt is told of while it lives: Reading.ini reports failures
// there, not in a box.
class WarningLog {
public:
    WarningLog() { FPrevious = qInstallMessageHandler(&WarningLog::Record); }
    ~WarningLog()
    {
        qInstallMessageHandler(FPrevious);
        Lines().clear();
    }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }

private:
    static void Record(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg) {
            Lines() << text;
        }
    }
    QtMessageHandler FPrevious = nullptr;
};

// Contents of 1 to 16 KiB: big enough to pass a small size limit, small
// enough to stay within QSaveFile's write buffer.
void SaveReadingPlaces(int version)
{
    if (!SaveReadingPlacesVersion(version, 40)) {
        throw std::runtime_error(WarningLog::Lines().join(u'\n').toStdString());
    }
}

struct SavedFile {
    const char* name;
    std::function<void(int version)> save;
};

const SavedFile kFiles[] = {
    {"Config.ini", SaveConfigVersion},
    {"Bookmark.xml", [](int version) { SaveBookmarksVersion(version, 100); }},
    {"Reading.ini", SaveReadingPlaces},
};

// The message of the save's failure, or empty when it succeeded.
QString FailureOf(const SavedFile& file, int version)
{
    WarningLog warnings;
    try {
        file.save(version);
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

QString SaveFailure(const QString& path, int error)
{
    return QStringLiteral("无法保存文件 %1：%2").arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error)));
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The data folder is where the program may write, as far as it knows.
class DataFolderAt {
public:
    explicit DataFolderAt(const QString& folder)
    {
        platform::setExecutableDirectoryOverride(folder);
        platform::setWritableProbe([](const QString&) { return true; });
    }
    ~DataFolderAt() { platform::setWritableProbe({}); }
    DataFolderAt(const DataFolderAt&) = delete;
    DataFolderAt& operator=(const DataFolderAt&) = delete;
};

} // namespace

// Even root cannot make a file inside a regular file.
TEST(SaveFault, AFolderThatIsAFileFailsEachSaveAndWritesNothing)
{
    for (const SavedFile& file : kFiles) {
        TempAppDir app;
        const QByteArray plain = "a file where the data folder should be";
        app.write("plain", plain);
        const DataFolderAt data(app.file("plain"));

        const QString failure = FailureOf(file, 1);
        EXPECT_TRUE(failure.contains(SaveFailure(app.file("plain/") + file.name, ENOTDIR)))
            << file.name << ": " << failure.toStdString();
        EXPECT_EQ(Entries(app.path()), QStringList{"plain"}) << file.name;
        EXPECT_EQ(app.read("plain"), plain) << file.name;
    }
}

// Sizes between the limit and QSaveFile's buffer used to be cut and renamed
// over the old file without a word.
TEST(SaveFault, AFullDiskFailsEachSaveWithItsReasonAndKeepsTheOldFile)
{
    for (const SavedFile& file : kFiles) {
        TempAppDir app;
        file.save(0);
        const QByteArray old = app.read(file.name);
        ASSERT_GT(old.size(), 1024) << file.name;
        ASSERT_LT(old.size(), 16384) << file.name;
        const QStringList before = Entries(app.path());

        QString failure;
        {
            FileSizeLimit full(1024);
            failure = FailureOf(file, 1);
        }
        EXPECT_TRUE(failure.contains(SaveFailure(app.file(file.name), EFBIG))) << file.name << ": " << failure.toStdString();
        EXPECT_TRUE(app.read(file.name) == old) << file.name << " changed";
        EXPECT_EQ(Entries(app.path()), before) << file.name;

        EXPECT_EQ(FailureOf(file, 1), QString()) << file.name << ": saved once there is room again";
        EXPECT_NE(app.read(file.name), old) << file.name;
    }
}

namespace {

class MainFormSaveFaultTest : public MainFormTest {
protected:
    // Adds a bookmark through the menu and the add dialog.
    void AddBookmark()
    {
        platform::setModalHook([](QDialog* dialog) {
            auto* add = qobject_cast<TAddBookmarkForm*>(dialog);
            add->edtTitle->setText(QStringLiteral("第二章"));
            add->btnAdd->click();
            return add->result();
        });
        ui().mmAddBookmark1->trigger();
        platform::setModalHook({});
    }
};

} // namespace

// What the user sees: the error box naming the file and the reason, and the
// old file unchanged.
TEST_F(MainFormSaveFaultTest, AFullDiskShowsTheReasonInTheErrorBox)
{
    struct Case {
        const char* file;
        std::function<void()> save;
    };
    const Case cases[] = {
        {"Config.ini", [this] { form->OpenFile(WriteGbk("第二本.txt", Chapter(20))); }},
        {"Bookmark.xml", [this] { AddBookmark(); }},
    };
    form->OpenFile(WriteGbk("第一本.txt", Chapter(20)));
    AddBookmark();
    ASSERT_TRUE(boxes.isEmpty());
    for (const Case& c : cases) {
        const QByteArray old = app.read(c.file);
        ASSERT_FALSE(old.isEmpty()) << c.file;
        boxes.clear();
        {
            FileSizeLimit full(old.size());
            c.save();
        }
        ASSERT_EQ(boxes.size(), 1) << c.file;
        EXPECT_EQ(boxes[0].caption, QStringLiteral("错误")) << c.file;
        EXPECT_EQ(boxes[0].text, SaveFailure(app.file(c.file), EFBIG)) << c.file;
        EXPECT_TRUE(app.read(c.file) == old) << c.file << " changed";
    }
}
