#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TBookmark;

// Adds one bookmark: the reader confirms or edits the proposed title, and
// 添加 appends it to Bookmark.xml at once.
class TAddBookmarkForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddBookmarkForm(QWidget* owner = nullptr);
    ~TAddBookmarkForm() override;

    // Reads Bookmark.xml afresh, appends the bookmark and saves, then closes.
    // An error leaves the dialog open, so the reader may try again.
    void btnAddClick();
    void btnCancelClick();

    QLabel* lbl1;
    QLineEdit* edtTitle;
    QPushButton* btnAdd;
    QPushButton* btnCancel;

    // The caret position to store; set before the dialog is shown.
    int FPos = 0;
    std::unique_ptr<TBookmark> FBookmark;
};
