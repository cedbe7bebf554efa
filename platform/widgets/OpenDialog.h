#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The file-open dialog as a component: a filter in "caption|patterns|..."
// pairs, and the chosen file after a confirmed Execute.
class TOpenDialog : public QObject {
    Q_OBJECT
public:
    explicit TOpenDialog(QObject* owner = nullptr);

    QString Filter;
    QString FileName;

    // True when the user chose a file; FileName then holds its full path.
    bool Execute(QWidget* parent);
};

// "Text(*.txt)|*.txt|*.*(*.*)|*.*" in Qt's "Text(*.txt) (*.txt);;..." form,
// keeping the choices and their order. "*.*" means every file.
QString QtFilterFromPairs(const QString& pairs);
