/*
 * Drives a TDisplay wired to a real text view, a vertical scroll bar, two timers and the font and
 * colour dialogs, the way the main window wires it. The tests check the first-run defaults, colour
 * and font choices that persist in Config.ini across a rebuild, the auto modes that switch the
 * timers, and scrolling at the end of a text. Each dialog is answered through
 * platform::setModalHook, which TearDown clears so one test's answer cannot reach the next. A test
 * can call Build again to act as a restart on the same app folder.
 */
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QCoreApplication>
#include <QFile>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QImage>
#include <QScrollBar>
#include <QTimer>
#include <memory>

#include "platform/CodePage.h"
#include "platform/widgets/ColorDialog.h"
#include "platform/widgets/FontDialog.h"
#include "platform/widgets/Modal.h"
#include "reader/Display.h"
#include "reader/SkinCtrlDM.h"
#include "tests/support/TempAppDir.h"
#include "view/TextView.h"
#include "view/TextViewFactory.h"

namespace {

// A display controller wired as the main window wires it, on a real view.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { Build(); }
    void TearDown() override { platform::setModalHook({}); }

    void Build()
    {
        // The old display goes first, before the old window and the widgets it owns are deleted,
        // because the display holds raw pointers to that view, bar and timers.
        display.reset();
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        view = CreateTextView(window.get());
        view->widget()->setGeometry(0, 0, 280, 200);
        bar = new QScrollBar(Qt::Vertical, window.get());
        // The bar is attached to the view before the display is given it, so the display and the
        // view share one scroll range.
        view->attachScrollBar(bar);
        scrollTimer = new QTimer(window.get());
        pageTimer = new QTimer(window.get());
        display = std::make_unique<TDisplay>();
        display->FView = view;
        display->FFontDialog = new TFontDialog(window.get());
        display->FColorDialog = new TColorDialog(window.get());
        display->FScrollBar = bar;
        // Both timers are children of the window, so a rebuild deletes them along with it.
        display->SetScrollTimer(scrollTimer);
        display->SetPageTimer(pageTimer);
        // Settings are loaded only after every part is in place, so the loaded font and colours
        // reach the view at once.
        display->LoadSettings();
        window->show();
    }

    QRgb BackgroundPixel() const
    {
        // Samples a pixel near the bottom middle of the view, where the background shows rather
        // than text.
        return view->widget()->grab().toImage().pixel(view->widget()->width() / 2, view->widget()->height() - 3);
    }

    // Declared first, so the settings folder exists before the display and window are built and
    // outlives both.
    TempAppDir app;
    std::unique_ptr<TDisplay> display;
    std::unique_ptr<QWidget> window;
    TTextView* view = nullptr;
    QScrollBar* bar = nullptr;
    QTimer* scrollTimer = nullptr;
    QTimer* pageTimer = nullptr;
};

} // namespace

TEST_F(DisplayTest, FirstRunShowsSongTiElevenPointBlackOnWhiteWithBothTimersOff)
{
    EXPECT_EQ(display->GetFont().Name(), QStringLiteral("宋体"));
    EXPECT_EQ(display->GetFont().Size(), 11);
    EXPECT_EQ(view->widget()->font().pointSize(), 11);
    // Colours are plain integers: 0 is black and 0xFFFFFF is white.
    EXPECT_EQ(display->GetFontColor(), 0);
    EXPECT_EQ(display->GetBackColor(), 0xFFFFFF);
    EXPECT_EQ(BackgroundPixel(), qRgb(255, 255, 255));
    // The scroll time is in milliseconds and the page time in seconds: SetPageTime(3) later gives
    // a 3000 ms interval.
    EXPECT_EQ(display->FScrollTime, 1000);
    EXPECT_EQ(display->FPageTime, 10);
    EXPECT_FALSE(scrollTimer->isActive());
    EXPECT_FALSE(pageTimer->isActive());
    EXPECT_FALSE(QFile::exists(app.file("Config.ini"))) << "loading writes nothing";
}

TEST_F(DisplayTest, BackgroundColourIsPaintedAndKeptAcrossARestart)
{
    platform::setModalHook([](QDialog* dialog) {
        qobject_cast<QColorDialog*>(dialog)->setCurrentColor(QColor(0xC7, 0xED, 0xCC));
        return int(QDialog::Accepted);
    });
    display->ChooseBackColor();
    EXPECT_EQ(BackgroundPixel(), qRgb(0xC7, 0xED, 0xCC));
    Build();
    // The stored value keeps red in the lowest byte: red 0xC7, green 0xED, blue 0xCC give
    // 0xCCEDC7.
    EXPECT_EQ(display->GetBackColor(), 0xCCEDC7);
    EXPECT_EQ(BackgroundPixel(), qRgb(0xC7, 0xED, 0xCC));
}

TEST_F(DisplayTest, FontDialogShowsAnInstalledFaceAndKeepsTheStoredNameIfLeftAlone)
{
    TSkinCtrlModule skin; // maps the Windows face names
    QString shown;
    platform::setModalHook([&](QDialog* dialog) {
        shown = qobject_cast<QFontDialog*>(dialog)->currentFont().family();
        return int(QDialog::Accepted);
    });
    display->ChooseFont();
    EXPECT_TRUE(QFontDatabase::hasFamily(shown)) << shown.toStdString();
    // The fallback family would show that the stored name was never mapped to an installed face.
    EXPECT_NE(shown, QStringLiteral("Sans Serif"));
    EXPECT_EQ(display->GetFont().Name(), QStringLiteral("宋体"));
    // Accepting the dialog writes the settings in the ANSI code page, with the name unchanged
    // because the user picked nothing.
    EXPECT_TRUE(app.read("Config.ini").contains(platform::encodeAnsi(QStringLiteral("Name=宋体"))));
}

TEST_F(DisplayTest, BoldLastsUntilTheProgramEnds)
{
    platform::setModalHook([](QDialog* dialog) {
        auto* fonts = qobject_cast<QFontDialog*>(dialog);
        // A face that has a bold style, so the dialog can hand one back.
        QFont bold(QStringLiteral("DejaVu Sans"), 14);
        bold.setBold(true);
        fonts->setCurrentFont(bold);
        // The font dialog offers the colour too.
        auto* colors = fonts->findChild<QComboBox*>(QStringLiteral("fontColor"));
        colors->setCurrentIndex(colors->findText(QStringLiteral("红色")));
        return int(QDialog::Accepted);
    });
    display->ChooseFont();
    EXPECT_TRUE(view->widget()->font().bold());
    // Red is stored as 0x0000FF, which is the decimal 255 that Config.ini holds.
    EXPECT_EQ(display->GetFontColor(), 0x0000FF);
    EXPECT_EQ(display->GetFont().Name(), QStringLiteral("DejaVu Sans"));
    const QByteArray ini = app.read("Config.ini");
    EXPECT_TRUE(ini.contains("Size=14"));
    EXPECT_TRUE(ini.contains("Color=255"));
    EXPECT_TRUE(ini.contains("Height=-19"));
    EXPECT_TRUE(ini.contains("Name=")) << "all eight values at once";
    EXPECT_TRUE(ini.contains("PageTime=10"));

    Build();
    EXPECT_EQ(view->widget()->font().pointSize(), 14);
    // Size survives the rebuild but bold does not, so bold lasts only as long as this display.
    EXPECT_FALSE(view->widget()->font().bold());

    // A colour outside the dialog's list survives a confirmed dialog.
    display->SetFontColor(0x123456);
    // This hook accepts without touching the colour list.
    platform::setModalHook([](QDialog*) { return int(QDialog::Accepted); });
    display->ChooseFont();
    EXPECT_EQ(display->GetFontColor(), 0x123456);
}

TEST_F(DisplayTest, ModesSwitchOneTimerOffAndTheOtherOn)
{
    display->SetPageTime(3);
    // Mode 2 runs the page timer, mode 1 the scroll timer and mode 0 neither. An unknown mode such
    // as 7 starts nothing.
    display->SetAutoMode(2);
    EXPECT_TRUE(pageTimer->isActive());
    EXPECT_EQ(pageTimer->interval(), 3000);
    display->SetAutoMode(1);
    EXPECT_TRUE(scrollTimer->isActive());
    EXPECT_FALSE(pageTimer->isActive());
    display->SetAutoMode(0);
    EXPECT_FALSE(scrollTimer->isActive());
    EXPECT_FALSE(pageTimer->isActive());
    display->SetAutoMode(7);
    EXPECT_FALSE(scrollTimer->isActive());
}

TEST_F(DisplayTest, PeriodZeroStopsTheTicksInsteadOfFiringContinuously)
{
    // A zero period leaves the timer stopped even in mode 1.
    display->SetScrollTime(0);
    display->SetAutoMode(1);
    EXPECT_FALSE(scrollTimer->isActive());
    // A new period in mode 1 restarts the timer at once: 50 gives a 50 ms interval.
    display->SetScrollTime(50);
    EXPECT_TRUE(scrollTimer->isActive());
    EXPECT_EQ(scrollTimer->interval(), 50);
}

TEST_F(DisplayTest, ScrollingAtTheEndOfTheBookStaysAtTheEnd)
{
    QString text;
    // Two hundred lines are enough to give the bar a range above zero.
    for (int i = 0; i < 200; ++i) {
        text += QStringLiteral("第%1段 山高月小，水落石出。\n").arg(i);
    }
    view->setText(text);
    // Lets the view lay out the text so the bar's maximum is up to date.
    QCoreApplication::processEvents();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    // Two ticks at the maximum must not move past it.
    display->ScrollTimerTick();
    display->ScrollTimerTick();
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(0);
    // One tick from the top moves the bar by exactly one step.
    display->ScrollTimerTick();
    EXPECT_EQ(bar->value(), 1);
}
