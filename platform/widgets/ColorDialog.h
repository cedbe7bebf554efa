#pragma once

#include <QObject>

class QWidget;

// The colour dialog as a component; colours are 0x00BBGGRR.
class TColorDialog : public QObject {
    Q_OBJECT
public:
    explicit TColorDialog(QObject* owner = nullptr);

    int Color = 0;

    bool Execute(QWidget* parent);
};
