#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

// The modeless find dialog: a find field and a find-next button. The search
// always runs downwards and ignores case, so no other choices are offered.
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);
    // Raised when find-next is pressed.
    std::function<void(QObject* Sender)> OnFind;

    QPushButton* FindNextButton() const;

private:
    QLineEdit* FEdit;
    QPushButton* FFindNext;
};
