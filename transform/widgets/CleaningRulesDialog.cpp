/*
 * Builds a dialog listing each cleaning rule in a four-column table: a checkable name holding its
 * switch, a count of changes that starts as a placeholder, and the read-only pattern and
 * replacement. Rows follow the order of the rules given, so a row number is a rule index. The
 * caller fills counts through SetCount as they become known and reads the switches back through
 * Switches once the dialog is accepted. An extra button opens the rules file in the system shell.
 */
#include "transform/widgets/CleaningRulesDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/widgets/Shell.h"

namespace {

QTableWidgetItem* ReadOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Enabled and selectable but not editable, so no cell can be typed into; the name cell adds
    // checkability on top of this.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

TCleaningRulesDialog::TCleaningRulesDialog(const std::vector<TCleaningRule>& rules, const QString& rulesFile,
                                           QWidget* parent)
    : QDialog(parent)
    , FTable(new QTableWidget(static_cast<int>(rules.size()), 4, this))
{
    setWindowTitle(QStringLiteral("净化规则"));
    FTable->setHorizontalHeaderLabels(
        {QStringLiteral("规则"), QStringLiteral("本书改动处"), QStringLiteral("正则表达式"), QStringLiteral("替换为")});
    FTable->verticalHeader()->hide();
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int row = 0; row < FTable->rowCount(); ++row) {
        const TCleaningRule& rule = rules[static_cast<size_t>(row)];
        QTableWidgetItem* name = ReadOnlyItem(rule.Name);
        name->setFlags(name->flags() | Qt::ItemIsUserCheckable);
        name->setCheckState(rule.Enabled ? Qt::Checked : Qt::Unchecked);
        FTable->setItem(row, NameColumn, name);
        // An ellipsis until SetCount puts in the real number.
        FTable->setItem(row, CountColumn, ReadOnlyItem(QStringLiteral("…")));
        FTable->setItem(row, PatternColumn, ReadOnlyItem(rule.Pattern));
        FTable->setItem(row, ReplacementColumn, ReadOnlyItem(rule.Replacement));
    }
    FTable->resizeColumnsToContents();
    FTable->horizontalHeader()->setStretchLastSection(true);

    auto* note = new QLabel(QStringLiteral("勾选的规则在“净化”打开时用于正在看的书。规则写在 %1 里，"
                                           "每行一条，改过后重新打开本窗口即可看到。")
                                .arg(rulesFile),
                            this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* edit = buttons->addButton(QStringLiteral("编辑规则文件"), QDialogButtonBox::ActionRole);
    // rulesFile is captured by value, so the button does not depend on the caller's string
    // outliving the constructor.
    connect(edit, &QPushButton::clicked, this,
            [rulesFile] { platform::shellOpen(QUrl::fromLocalFile(rulesFile).toString()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(FTable);
    layout->addWidget(buttons);
    resize(720, 360);
}

void TCleaningRulesDialog::SetCount(int rule, int count)
{
    // item() gives null for a row out of range, so an unknown rule index is ignored.
    if (QTableWidgetItem* item = FTable->item(rule, CountColumn)) {
        item->setText(QString::number(count));
    }
}

std::vector<bool> TCleaningRulesDialog::Switches() const
{
    std::vector<bool> switches;
    for (int row = 0; row < FTable->rowCount(); ++row) {
        // One entry per row, so its indices match the rules passed to the constructor.
        switches.push_back(FTable->item(row, NameColumn)->checkState() == Qt::Checked);
    }
    return switches;
}
