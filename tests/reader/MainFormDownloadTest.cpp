/*
 * Checks that the download button runs the book download dialog modally, owned by and centred on
 * the main window, and destroys it once it closes. The modal hook records the dialog, shows it to
 * read its frame, and rejects it.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>

#include "download/widgets/BookDownloadFormFM.h"
#include "tests/reader/MainFormFixture.h"

namespace {

TEST_F(MainFormTest, TheDownloadButtonShowsTheDialogModallyOverTheWindowAndDestroysIt)
{
    // A QPointer becomes null once its dialog is deleted, which is how the destruction is seen
    // after the click returns.
    QPointer<QDialog> shown;
    bool downloadDialog = false;
    QWidget* owner = nullptr;
    QPoint dialogCentre;
    platform::setModalHook([&](QDialog* dialog) {
        shown = dialog;
        downloadDialog = qobject_cast<TBookDownloadForm*>(dialog) != nullptr;
        owner = dialog->parentWidget();
        dialog->show();
        dialogCentre = dialog->frameGeometry().center();
        return int(QDialog::Rejected);
    });
    ui().btnDownloadBook->click();
    EXPECT_TRUE(downloadDialog);
    EXPECT_EQ(owner, form.get()) << "owned by the window";
    EXPECT_TRUE(shown.isNull()) << "destroyed once closed";
    // Centres within two pixels of each other.
    EXPECT_LE((dialogCentre - form->frameGeometry().center()).manhattanLength(), 2) << "centred on the window";
    // No message box was shown along the way.
    EXPECT_TRUE(boxes.isEmpty());
}

} // namespace
