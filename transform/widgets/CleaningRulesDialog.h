#pragma once

#include <QDialog>
#include <vector>

#include "transform/CleaningRules.h"

class QTableWidget;

// The cleaning rules, each with its switch and how many places it changes
// in the book on show; the file they come from is a click away for editing.
class TCleaningRulesDialog : public QDialog {
    Q_OBJECT
public:
    TCleaningRulesDialog(const std::vector<TCleaningRule>& rules, const QString& rulesFile, QWidget* parent);

    void SetCount(int rule, int count);
    // Whether each rule is switched on, in the order given.
    std::vector<bool> Switches() const;
    QTableWidget* Table() const { return FTable; }

    enum TColumn { NameColumn, CountColumn, PatternColumn, ReplacementColumn };

private:
    QTableWidget* FTable;
};
