/*
 * Tests the main window's reading comforts: the layout controls, the colour themes, full screen,
 * the timers in full screen, and where the focus lands after a book opens. The fixture gives the
 * window a view that records each layout it receives, so a test can tell which layout was in force
 * when the first non-empty text arrived. Restart destroys the window and builds a new one in the
 * same program directory, to check what it remembers. Helpers read the controls back as a layout,
 * sample a background pixel, and put the focus in the text before keys are sent.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QMenu>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <optional>

#include "platform/widgets/FindDialog.h"
#include "platform/widgets/Modal.h"
#include "reader/Config.h"
#include "reader/MainFormFM.h"
#include "reader/ReadingState.h"
#include "tests/reader/MainFormFixture.h"
#include "tests/reader/ReadingLayoutPrinter.h"
#include "view/ChapterPanel.h"
#include "view/ReaderView.h"
#include "view/ReadingLayout.h"
#include "view/TextViewFactory.h"

namespace {

// The window's own reading view, noting the layouts it is handed: the view
// does not tell its layout, and whether a book was first laid out with the
// remembered one shows only in the order of the calls.
class TLayoutNotingView : public TReaderView {
public:
    using TReaderView::TReaderView;

    // Each layout passes through here on its way to the base view, so Layout always holds the one
    // applied last.
    void setReadingLayout(const TReadingLayout& layout) override
    {
        Layout = layout;
        TReaderView::setReadingLayout(layout);
    }

    void setText(const QString& text) override
    {
        // Only the first non-empty text is noted: the empty text of a window without a book does
        // not count, and later texts leave the record alone.
        if (!text.isEmpty() && !LayoutAtFirstText) {
            // A line spacing of -1 marks that no layout had arrived yet, so such a view fails a
            // comparison with any layout the test expects.
            LayoutAtFirstText = Layout.value_or(TReadingLayout{.lineSpacing = -1});
        }
        TReaderView::setText(text);
    }

    // Empty until the view first receives a layout.
    std::optional<TReadingLayout> Layout;
    // Set once, at the first non-empty text, and kept after that.
    std::optional<TReadingLayout> LayoutAtFirstText;
};

// The combo as the popup leaves it when an item is picked.
void Pick(QComboBox* combo, const QString& item)
{
    // findText gives -1 for an item the combo lacks; the assertion then stops the helper, naming
    // the item.
    const int index = combo->findText(item);
    ASSERT_GE(index, 0) << item.toStdString();
    combo->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, the signal a user's pick sends, so it is
    // emitted by hand.
    emit combo->activated(index);
}

void AnswerColourDialog(const QColor& color)
{
    // Each dialog the window runs modally while this hook is set is cast to a colour dialog, given
    // the colour and accepted, as if the reader had picked it.
    platform::setModalHook([color](QDialog* dialog) {
        qobject_cast<QColorDialog*>(dialog)->setCurrentColor(color);
        return int(QDialog::Accepted);
    });
}

} // namespace

class MainFormComfortTest : public MainFormTest {
protected:
    void SetUp() override
    {
        // The maker must be set before the base SetUp builds the window; each later window, as
        // from Restart, also goes through it and replaces noted.
        SetTextViewMaker([this](QWidget* parent) {
            noted = new TLayoutNotingView(parent);
            return noted;
        });
        MainFormTest::SetUp();
    }

    void TearDown() override
    {
        MainFormTest::TearDown();
        // Cleared only after the window is gone, so later tests get the plain view.
        SetTextViewMaker({});
    }

    void Restart()
    {
        // The old window is destroyed first, so it writes its files before the new one reads them;
        // the directory in app stays.
        form.reset();
        form = std::make_unique<TMainForm>();
        form->show();
        // No start argument, so the window opens whatever it remembers.
        form->OpenAtStart(QString());
    }

    TReadingLayout Controls() const
    {
        // The controls as one layout, to compare with what the view and the reading state hold.
        return {.lineSpacing = ui().edtLineSpacing->value(),
                .paragraphSpacing = ui().edtParagraphSpacing->value(),
                .leftMargin = ui().edtLeftMargin->value(),
                .rightMargin = ui().edtRightMargin->value(),
                .firstLineIndent = ui().chkFirstLineIndent->isChecked()};
    }

    QRgb BackgroundPixel() const
    {
        QWidget* widget = view()->widget();
        // Taken near the bottom edge of the view, away from any first lines of text, so it shows
        // the page's background colour.
        return widget->grab().toImage().pixel(widget->width() / 2, widget->height() - 3);
    }

    // Active, with the focus in the text, where a reader's keys go.
    void FocusText()
    {
        form->activateWindow();
        // Activation arrives through the event loop, so it is polled for; keys reach the focus
        // widget only in the active window.
        ASSERT_TRUE(WaitFor([&] { return form->isActiveWindow(); }));
        view()->setViewFocus();
        ASSERT_TRUE(WaitFor([&] { return view()->widget()->hasFocus(); }));
    }

    // Sent to whichever widget has the focus, as a real key would be, so the tests also check
    // where the focus is.
    void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    TLayoutNotingView* noted = nullptr;
};

TEST_F(MainFormComfortTest, LayoutGoesToTheViewAtOnceAndComesBackFirstAfterARestart)
{
    // Before any choice the controls hold the default layout, and the view has already received
    // it.
    EXPECT_EQ(Controls(), TReadingLayout{});
    ASSERT_TRUE(noted->Layout);
    EXPECT_EQ(*noted->Layout, TReadingLayout{});
    const QString book = WriteGbk("书.txt", Chapter(50));
    form->OpenFile(book);
    // Closing the window writes its files; Config.ini is kept here to show later that layout
    // changes leave it as it was.
    form.reset();
    const QByteArray config = app.read("Config.ini");
    ASSERT_FALSE(config.isEmpty());

    Restart();
    // The expected 1.8 means the control starts at 1.0; the view gets the value at once, with
    // nothing to apply it.
    ui().edtLineSpacing->stepBy(8); // eight steps of 0.1, as the arrow keys take them
    EXPECT_EQ(noted->Layout->lineSpacing, 1.8);
    // Polled for up to 3000 ms, since the file is written after the changes rest, not at every
    // step.
    EXPECT_TRUE(WaitFor([&] { return app.read("Reading.ini").contains("\nLineSpacing=1.8\n"); }, 3000))
        << "kept as soon as the arrows rest, not at exit";
    ui().edtParagraphSpacing->setValue(0.5);
    ui().edtLeftMargin->setValue(40);
    ui().edtRightMargin->setValue(60);
    // click rather than setChecked, so the box sends the same signals as a mouse click.
    ui().chkFirstLineIndent->click();
    const TReadingLayout chosen{
        .lineSpacing = 1.8, .paragraphSpacing = 0.5, .leftMargin = 40, .rightMargin = 60, .firstLineIndent = true};
    EXPECT_EQ(*noted->Layout, chosen);
    EXPECT_EQ(form->ReadingState()->Layout, chosen);

    Restart();
    EXPECT_EQ(form->ShownFileName(), book);
    EXPECT_EQ(Controls(), chosen);
    // LayoutAtFirstText shows the remembered layout reached the view before the book's text, not
    // after a first layout with the default.
    EXPECT_EQ(noted->LayoutAtFirstText, chosen) << "the book is first laid out as the reader left it";
    form.reset();
    // Compared byte for byte with the file as it was before any layout change.
    EXPECT_EQ(app.read("Config.ini"), config) << "the layout lives in Reading.ini alone";
}

TEST_F(MainFormComfortTest, ThemeSetsTheColoursAsTheColourDialogsDoAndTheComboFollowsThem)
{
    EXPECT_EQ(ui().cbbTheme->currentText(), QStringLiteral("白天")) << "black on white is the day theme";
    Pick(ui().cbbTheme, QStringLiteral("护眼"));
    EXPECT_EQ(BackgroundPixel(), qRgb(0xC7, 0xED, 0xCC));
    // The theme's colours are written to Config.ini as soon as it is picked.
    const QByteArray byTheme = app.read("Config.ini");
    EXPECT_TRUE(byTheme.contains("Color=2832939")) << "#2B3A2B, red in the lowest byte";
    EXPECT_TRUE(byTheme.contains("Color=13430215")) << "#C7EDCC";

    Pick(ui().cbbTheme, QStringLiteral("夜间"));
    EXPECT_EQ(BackgroundPixel(), qRgb(0x1E, 0x1E, 0x1E));
    const QImage status = ui().lblStatus->grab().toImage();
    // The bottom-right pixel of the status label, outside its text.
    EXPECT_EQ(status.pixel(status.width() - 1, status.height() - 1), qRgb(0x1E, 0x1E, 0x1E))
        << "the status line is part of the night page";
    // The hook answers the dialog the next button click runs.
    AnswerColourDialog(QColor(0x2B, 0x3A, 0x2B));
    ui().btnFontColor->click();
    EXPECT_EQ(ui().cbbTheme->currentText(), QStringLiteral("自定义")) << "night's page under another text colour";
    AnswerColourDialog(QColor(0xC7, 0xED, 0xCC));
    ui().btnBackColor->click();
    // After both dialogs the colours equal a theme's pair again, so the combo names that theme: it
    // follows the colours, not the way they were set.
    EXPECT_EQ(ui().cbbTheme->currentText(), QStringLiteral("护眼"));
    EXPECT_EQ(app.read("Config.ini"), byTheme) << "the same file the theme wrote, and nothing named after it";

    Restart();
    EXPECT_EQ(ui().cbbTheme->currentText(), QStringLiteral("护眼"));
    AnswerColourDialog(QColor(0x12, 0x34, 0x56));
    ui().btnBackColor->click();
    EXPECT_EQ(ui().cbbTheme->currentText(), QStringLiteral("自定义"));
    const QByteArray custom = app.read("Config.ini");
    // Picking the custom item keeps the colours the dialog set: the page and the file stay as they
    // were.
    Pick(ui().cbbTheme, QStringLiteral("自定义"));
    EXPECT_EQ(BackgroundPixel(), qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(app.read("Config.ini"), custom);
    Restart();
    // The custom colours come back with the new window, and the combo still names them custom.
    EXPECT_EQ(ui().cbbTheme->currentText(), QStringLiteral("自定义"));
}

// Full screen shows the text and the status line; Esc or F11 bring back the
// window, and whatever it showed, as it was.
TEST_F(MainFormComfortTest, FullScreenShowsOnlyTheTextAndComesBackAsTheWindowWas)
{
    form->OpenFile(WriteGbk("书.txt", Chapter(100)));
    form->setGeometry(40, 50, 700, 500);
    // The geometry each case must find again after leaving full screen.
    const QRect normal(40, 50, 700, 500);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Each case sets the chapter panel and the status line, may maximize, enters full screen by
    // the button or F11, and leaves with the given key.
    const struct {
        const char* what;
        bool maximized;
        bool chapters;
        bool statusLine;
        bool byButton;
        Qt::Key leave;
    } cases[] = {
        {"F11 in, Esc out", false, false, true, false, Qt::Key_Escape},
        {"button in, F11 out, chapters shown", false, true, true, true, Qt::Key_F11},
        {"maximized, no status line", true, false, false, false, Qt::Key_Escape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Toggled only when needed, since the state carries over from the case before.
        if (ui().btnChapters->isChecked() != c.chapters) {
            ui().btnChapters->click();
        }
        if (ui().chkStatusLine->isChecked() != c.statusLine) {
            ui().chkStatusLine->click();
        }
        if (c.maximized) {
            form->showMaximized();
            ASSERT_TRUE(WaitFor([&] { return form->isMaximized(); }));
        }
        FocusText();
        if (c.byButton) {
            // Focus goes only to a visible widget, so the tab at index 1 is made current before
            // the button takes the focus.
            ui().tabMain->setCurrentIndex(1);
            ui().btnFullScreen->setFocus();
            ASSERT_TRUE(WaitFor([&] { return ui().btnFullScreen->hasFocus(); }));
            ui().btnFullScreen->click();
        } else {
            Key(Qt::Key_F11);
        }
        // Full screen counts only once the geometry covers the primary screen, since the flag can
        // change before the resize.
        ASSERT_TRUE(WaitFor([&] { return form->isFullScreen() && form->geometry() == screen; }));
        EXPECT_FALSE(ui().tabMain->isVisible());
        EXPECT_FALSE(ui().pnlAd->isVisible());
        EXPECT_FALSE(ui().pnlChapters->isVisible());
        EXPECT_FALSE(ui().bsSkinScrollBar1->isVisible());
        EXPECT_TRUE(view()->widget()->isVisible());
        EXPECT_EQ(ui().lblStatus->isVisible(), c.statusLine);
        // After entering, the focus is in the text even when the button had it.
        EXPECT_TRUE(WaitFor([&] { return view()->widget()->hasFocus(); }));
        if (!c.byButton) {
            // A word the chapter does not hold, so F3 finds nothing and the hint appears.
            ui().dlgFind1->SetFindText(QStringLiteral("书里没有的词"));
            Key(Qt::Key_F3);
            EXPECT_TRUE(ui().lblFindHint->isVisible()) << "\"未找到\" shows over the text";
            // The hint's rectangle, mapped through its parent into the view's coordinates, must
            // lie inside the view, the one part still shown.
            EXPECT_TRUE(view()->widget()->rect().contains(
                ui().lblFindHint->geometry().translated(ui().lblFindHint->parentWidget()->mapTo(view()->widget(), QPoint(0, 0)))));
        }

        Key(c.leave);
        ASSERT_TRUE(WaitFor([&] { return !form->isFullScreen(); }));
        // A maximized window comes back maximized; showNormal then restores the normal geometry
        // for the check and the next case.
        if (c.maximized) {
            EXPECT_TRUE(WaitFor([&] { return form->isMaximized(); }));
            form->showNormal();
        }
        EXPECT_TRUE(WaitFor([&] { return form->geometry() == normal; })) << "the window's place, as before";
        EXPECT_TRUE(ui().tabMain->isVisible());
        EXPECT_TRUE(ui().pnlAd->isVisible());
        EXPECT_TRUE(ui().bsSkinScrollBar1->isVisible());
        EXPECT_EQ(ui().pnlChapters->isVisible(), c.chapters);
        EXPECT_EQ(ui().lblStatus->isVisible(), c.statusLine);
        EXPECT_TRUE(view()->widget()->hasFocus());
    }

    Key(Qt::Key_Escape);
    // Lets any change the key might start take effect before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isFullScreen()) << "Esc outside full screen is no toggle";
}

TEST_F(MainFormComfortTest, FullScreenIsNotRememberedButTheWindowBeforeItIs)
{
    form->setGeometry(40, 50, 700, 500);
    FocusText();
    Key(Qt::Key_F11);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_TRUE(WaitFor([&] { return form->isFullScreen() && form->geometry() == screen; }));
    // The window is destroyed while still in full screen.
    Restart();
    EXPECT_FALSE(form->isFullScreen());
    EXPECT_TRUE(ui().tabMain->isVisible());
    // The geometry from before full screen is the one that comes back.
    EXPECT_EQ(form->geometry(), QRect(40, 50, 700, 500));
}

// The timers move the view through the scroll bar and the keys, which full
// screen hides but does not take away.
TEST_F(MainFormComfortTest, AutomaticScrollingAndPageTurningGoOnInFullScreen)
{
    form->OpenFile(WriteGbk("书.txt", Chapter(400)));
    ui().edtAutoScroll->setValue(5);
    ui().edtAutoPage->setValue(1);
    FocusText();
    Key(Qt::Key_F11);
    // Waits until the scroll bar is hidden, so the timers must work without a visible bar.
    ASSERT_TRUE(WaitFor([&] { return form->isFullScreen() && !ui().bsSkinScrollBar1->isVisible(); }));
    // Items 1 and 2 of the combo are scrolling and page turning, as the trace names say.
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "scrolling" : "page turning");
        ui().cbbAutoDisplay->setCurrentIndex(mode);
        // As in Pick: setCurrentIndex does not emit activated.
        emit ui().cbbAutoDisplay->activated(mode);
        const int top = view()->topPosition();
        // The view's top must move past where it stood within 4000 ms.
        EXPECT_TRUE(WaitFor([&] { return view()->topPosition() > top; }, 4000));
    }
    // The first item again, as the combo was before the test.
    ui().cbbAutoDisplay->setCurrentIndex(0);
    emit ui().cbbAutoDisplay->activated(0);
}

// However a book comes up, the reader's next key turns its page: the focus
// is not left on the button or the menu that opened it.
TEST_F(MainFormComfortTest, KeysTurnPagesRightAfterEveryWayOfOpeningABook)
{
    const QString text = Chapter(400);
    struct Way {
        const char* name;
        std::function<void(const QString& path)> open;
    };
    const Way ways[] = {
        {"open dialog",
         [&](const QString& path) {
             // The file dialog gets the path and is accepted; the hook is cleared after the click
             // so no later dialog is answered.
             platform::setModalHook([path](QDialog* dialog) {
                 qobject_cast<QFileDialog*>(dialog)->selectFile(path);
                 return int(QDialog::Accepted);
             });
             ui().btnOpen->click();
             platform::setModalHook({});
         }},
        {"drop", [&](const QString& path) { Drop({path}); }},
        {"history",
         [&](const QString& path) {
             form->FileHistory()->Add(path);
             ui().btnHistory->click();
             ui().pmHistory->hide();
             // The popup is hidden and its last action triggered directly, the one this test
             // expects for the added path.
             ui().pmHistory->actions().last()->trigger();
         }},
        {"argument", [&](const QString& path) { form->OpenAtStart(path); }},
        {"hand-over", [&](const QString& path) { form->OpenHandedOver(path); }},
        {"restart",
         [&](const QString& path) {
             form->OpenFile(path);
             // The book comes back through the new window's start with no argument.
             Restart();
         }},
    };
    int n = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // A new file each time, so each way opens a book that is not already shown.
        const QString path = WriteGbk(QStringLiteral("书%1.txt").arg(n++), text);
        form->activateWindow();
        ASSERT_TRUE(WaitFor([&] { return form->isActiveWindow(); }));
        // The focus starts on the history button, so a way that leaves it there fails the PageDown
        // check.
        ui().btnHistory->setFocus();
        ASSERT_TRUE(WaitFor([&] { return ui().btnHistory->hasFocus(); }));
        way.open(path);
        ASSERT_EQ(form->ShownFileName(), path);
        // Activated again, since a restart brings a new window.
        form->activateWindow();
        ASSERT_TRUE(WaitFor([&] { return view()->widget()->hasFocus(); }));
        const int top = view()->topPosition();
        Key(Qt::Key_PageDown);
        // PageDown goes to the focus widget; the top moves only if that is the text.
        EXPECT_GT(view()->topPosition(), top);
    }
}
