/*
 * Tests the screen and window helpers in arx, most of which read the real primary screen. Swatch
 * windows of known colours are shown at known places so colour reads and snapshots have fixed
 * expectations. A full-screen blue swatch under a small red one gives known pixels inside and
 * outside the red area. Dialogs are routed through platform::setModalHook, so folder choice runs
 * without a user.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMainWindow>
#include <QPrinterInfo>
#include <QScreen>
#include <QTemporaryDir>
#include <stdexcept>

#include "arx/widgets/Arxbaseui.h"
#include "platform/widgets/Modal.h"
#include "tests/support/QtPrinters.h"

namespace {

// A shown window of one colour at a known place on the screen.
class Swatch : public QWidget {
public:
    Swatch(const QRect& geometry, Qt::GlobalColor color)
    {
        setWindowFlags(Qt::FramelessWindowHint);
        setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, color);
        setPalette(palette);
        setGeometry(geometry);
        show();
        // Events are processed so the window is painted before anything reads the screen.
        QCoreApplication::processEvents();
    }
};

QRect Screen()
{
    return QGuiApplication::primaryScreen()->geometry();
}

} // namespace

TEST(ZoomControl, ScalesBothSidesAndCutsTowardZero)
{
    struct Case {
        int width, height;
        float scale;
        QSize size;
    };
    // Each side is multiplied by the scale and the fraction dropped: 10 * 0.33 = 3.3 gives 3.
    const QList<Case> cases = {{100, 50, 1.5f, {150, 75}}, {10, 10, 0.33f, {3, 3}}, {200, 100, 1.0f, {200, 100}}};
    QWidget control;
    for (const Case& c : cases) {
        arx::ZoomControl(&control, c.width, c.height, c.scale);
        EXPECT_EQ(control.size(), c.size) << c.scale;
    }
}

TEST(SetFormPosAsMouseMove, FollowsTheCursorFromTheLastPosition)
{
    QWidget form;
    form.move(10, 20);
    QPoint last(100, 100);
    QCursor::setPos(130, 90);
    // The form moves by the cursor's change since last: (130, 90) - (100, 100) = (30, -10), so
    // (10, 20) becomes (40, 10). last is then updated to the cursor.
    arx::SetFormPosAsMouseMove(&form, last);
    EXPECT_EQ(form.pos(), QPoint(40, 10));
    EXPECT_EQ(last, QPoint(130, 90));
}

TEST(WindowHints, DesktopAndTaskbarHintsKeepTheWindowShown)
{
    QMainWindow main;
    main.show();
    arx::HideAppBar();
    // Qt hides a widget whose flags change, so these checks show both helpers leave their windows
    // visible.
    EXPECT_TRUE(main.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(main.isVisible());

    QWidget form;
    form.show();
    arx::SetFormOnDeskTop(&form);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
    EXPECT_TRUE(form.isVisible());
}

TEST(Snapshots, ReadWhatIsOnTheScreen)
{
    const Swatch whole(Screen(), Qt::blue);
    const Swatch red(QRect(40, 30, 60, 50), Qt::red);

    // The low byte is red: the red swatch reads 0x0000FF and the blue one reads 0xFF0000.
    EXPECT_EQ(arx::GetPosColor(50, 40), 0x0000FFu);
    EXPECT_EQ(arx::GetPosColor(10, 10), 0xFF0000u);

    QImage picture;
    arx::WindowSnapshot(&picture, const_cast<Swatch*>(&red));
    // A window snapshot covers the whole frame geometry, not only the client area.
    EXPECT_EQ(picture.size(), red.frameGeometry().size());
    EXPECT_EQ(picture.pixelColor(picture.rect().center()), QColor(Qt::red));

    arx::FullScreenSnapshot(&picture);
    ASSERT_EQ(picture.size(), Screen().size());
    EXPECT_EQ(picture.pixelColor(45, 35), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::blue));

    QImage part;
    // Point (15, 15) of this region is screen (45, 35), inside the red square that starts at (40,
    // 30). Point (0, 0) is screen (30, 20), outside it.
    arx::ScreenSnapshot(&part, picture, QRect(30, 20, 20, 20));
    EXPECT_EQ(part.size(), QSize(20, 20));
    EXPECT_EQ(part.pixelColor(15, 15), QColor(Qt::red));
    EXPECT_EQ(part.pixelColor(0, 0), QColor(Qt::blue));
}

TEST(Snapshots, SaveTheScreenAsJpegOrBitmapOrSayWhyNot)
{
    const Swatch whole(Screen(), Qt::green);
    QTemporaryDir dir;
    struct Case {
        arx::TImageFormat format;
        QByteArray written;
    };
    for (const Case& c : {Case{arx::ifJPEG, "jpeg"}, Case{arx::ifBMP, "bmp"}}) {
        const QString file = dir.filePath("screen." + c.written);
        arx::ScreenToFile(file, c.format);
        QImageReader reader(file);
        // QImageReader judges the format from the file's content, so it confirms the requested
        // encoding was used.
        EXPECT_EQ(reader.format(), c.written);
        EXPECT_EQ(reader.size(), Screen().size());
    }

    const QString unwritable = dir.filePath("missing/folder/screen.jpg");
    try {
        // A file in a missing folder makes ScreenToFile throw a runtime_error whose message
        // contains the path.
        arx::ScreenToFile(unwritable, arx::ifJPEG);
        ADD_FAILURE() << "a file in a missing folder was reported as saved";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(unwritable)) << e.what();
    }
    const QImage nothing;
    // A null image throws and leaves no file behind.
    EXPECT_THROW(arx::BmpToJpeg(&nothing, dir.filePath("empty.jpg")), std::runtime_error);
    EXPECT_FALSE(QFile::exists(dir.filePath("empty.jpg")));
}

TEST(Resolutions, DesktopDpiAndAPrinterOrAClearError)
{
    // Desktop dpi is the primary screen's logical X dpi, rounded.
    EXPECT_EQ(arx::GetDeskTopDpi(), qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchX()));
    // With no default printer GetPrinterDpi throws; otherwise it gives a positive value.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        EXPECT_THROW(arx::GetPrinterDpi(), std::runtime_error);
    } else {
        EXPECT_GT(arx::GetPrinterDpi(), 0);
    }
}

TEST(OpenDirDlg, GivesTheChosenFolderOrNothingOnCancel)
{
    QTemporaryDir chosen;
    QString title;
    // The hook runs in place of the dialog. It checks directory mode, chooses the folder and
    // accepts, so OpenDirDlg returns that folder's absolute path. A rejected dialog gives an empty
    // string.
    platform::setModalHook([&](QDialog* dialog) {
        auto* folders = qobject_cast<QFileDialog*>(dialog);
        title = dialog->windowTitle();
        EXPECT_EQ(folders->fileMode(), QFileDialog::Directory);
        folders->setDirectory(chosen.path());
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(arx::OpenDirDlg("选择保存目录"), QDir(chosen.path()).absolutePath());
    EXPECT_EQ(title, "选择保存目录");

    platform::setModalHook([](QDialog*) { return int(QDialog::Rejected); });
    EXPECT_EQ(arx::OpenDirDlg("选择保存目录"), QString());
    platform::setModalHook({});
}
