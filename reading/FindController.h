#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

class QLabel;
class QTimer;
class TFindDialog;
class TTextView;

// Finding text in the book: the find dialog walks forward from the
// selection, a match is selected where the reader can see it, and "未找到"
// shows for a while when there is no more.
class TFindController : public QObject {
    Q_OBJECT
public:
    struct TParts {
        TFindDialog* Dialog = nullptr;
        TTextView* View = nullptr;
        QLabel* Hint = nullptr;
        // Where the hint shows while the band is there.
        QWidget* HintHome = nullptr;
        QPoint HintPlace;
        std::function<bool()> FullScreen;
    };

    TFindController(const TParts& parts, QObject* parent);

    void ShowDialog();
    void FindNext();
    // The next match after the selection.
    void Find();

private:
    void ShowHint();
    void KeepDialogClearOfCaret();

    TParts FParts;
    QTimer* FHintTimer;
};
