#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The file-open dialog as a component: a filter in "caption|patterns|..."
// pairs, the folder to start in, and the chosen file after a confirmed
// Execute.
class TOpenDialog : public QObject {
    Q_OBJECT
public:
    explicit TOpenDialog(QObject* owner = nullptr);

    QString Filter;
    // Where the dialog starts when it names an existing folder; otherwise
    // (empty, missing, a file) where Qt starts.
    QString InitialDir;
    QString FileName;

    // True when the user chose a file; FileName then holds its full path.
    bool Execute(QWidget* parent);
};

// "Text(*.txt)|*.txt|*.*(*.*)|*.*" in Qt's "Text(*.txt);;*.*(*)" form,
// keeping the choices and their order. "*.*" means every file, which Qt
// writes "*". A caption that ends with its patterns in parentheses keeps
// them there, in Qt's form; any other caption gets " (patterns)" appended.
QString QtFilterFromPairs(const QString& pairs);
