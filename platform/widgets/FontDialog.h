#pragma once

#include <QObject>

#include "platform/widgets/Font.h"

class QWidget;

// The font dialog as a component: starts from Font, and after a confirmed
// Execute holds the chosen face, size, style and colour; the character set
// is carried through unchanged.
class TFontDialog : public QObject {
    Q_OBJECT
public:
    explicit TFontDialog(QObject* owner = nullptr);

    TFont Font;

    bool Execute(QWidget* parent);
};
