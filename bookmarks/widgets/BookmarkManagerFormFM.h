#pragma once

#include <QDialog>
#include <memory>

class QListWidget;
class QPushButton;
class TBookmark;

// Lists every bookmark by title. 删除 and 清空 change the list in memory
// only; 保存 writes what remains, 取消 leaves the file as it was.
class TBookmarkManagerForm : public QDialog {
    Q_OBJECT
public:
    // Loads Bookmark.xml; its errors leave the constructor.
    explicit TBookmarkManagerForm(QWidget* owner = nullptr);
    ~TBookmarkManagerForm() override;

    void LoadTitleList();
    void btnDeleteClick();
    void btnClearClick();
    void btnSaveClick();
    void btnCancelClick();

    // Row i always stands for bookmark i of FBookmark->FBook.
    QListWidget* lstTitleList;
    QPushButton* btnDelete;
    QPushButton* btnClear;
    QPushButton* btnSave;
    QPushButton* btnCancel;

    std::unique_ptr<TBookmark> FBookmark;
};
