/*
 * Builds the modeless find dialog, with the label and field on the left and find-next and cancel
 * stacked on the right. Find-next is enabled only while the field holds text, and pressing it
 * calls OnFind when one is set. Cancel only hides the dialog, so the dialog and its text remain
 * for the next search.
 */
#include "platform/widgets/FindDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFindDialog::TFindDialog(QWidget* parent)
    : QDialog(parent)
    , FEdit(new QLineEdit(this))
    , FFindNext(new QPushButton(QStringLiteral("查找下一个"), this))
{
    setWindowTitle(QStringLiteral("查找"));
    setModal(false);
    auto* close = new QPushButton(QStringLiteral("取消"), this);
    auto* fields = new QHBoxLayout;
    fields->addWidget(new QLabel(QStringLiteral("查找内容："), this));
    fields->addWidget(FEdit, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FFindNext);
    buttons->addWidget(close);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    FFindNext->setDefault(true);
    // Starts disabled because the field starts empty. setText also emits textChanged, so
    // SetFindText with non-empty text enables the button.
    FFindNext->setEnabled(false);
    connect(FEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        FFindNext->setEnabled(!text.isEmpty());
    });
    connect(FFindNext, &QPushButton::clicked, this, [this] {
        // When OnFind is empty, a click does nothing.
        if (OnFind) {
            OnFind(this);
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

QString TFindDialog::FindText() const
{
    return FEdit->text();
}

void TFindDialog::SetFindText(const QString& text)
{
    FEdit->setText(text);
}

QPushButton* TFindDialog::FindNextButton() const
{
    return FFindNext;
}
