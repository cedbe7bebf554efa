#pragma once

#include <QObject>
#include <QString>

#include "platform/BackgroundTask.h"
#include "transform/ShownText.h"
#include "transform/TextTransform.h"
#include "transform/TransformSettings.h"

class QAction;
class QActionGroup;
class QMenu;
class TTextView;

// Shows the book on the view as the reader chose to see it: the page at the
// place at once, the whole book made in the background and put in its
// place. Positions go both ways between the view and the file's text, for
// whatever keeps them (places, bookmarks). The script of the book on show
// and the one for new books are chosen on two menus.
class TShownTextController : public QObject {
    Q_OBJECT
public:
    struct TParts {
        TTextView* View;
        // Filled here with the scripts, one checkable entry each.
        QMenu* BookScripts;
        QMenu* DefaultScripts;
        QString SettingsFile;
    };

    TShownTextController(const TParts& parts, QObject* parent);
    ~TShownTextController() override;

    // Starts loading what showing in `script` takes while the book is read
    // from disk. `script` is a key as the library keeps it; empty or unknown
    // means the default for new books.
    void Prepare(const QString& script);
    // Replaces the view's text with `decoded` shown in `script`, the line
    // holding `sourcePosition` (in `decoded`) at the top when it is past 0.
    void SetText(QString decoded, const QString& script, int sourcePosition);
    void Clear();

    int ToShown(int source) const { return FShown.toShown(source); }
    int ToSource(int shown) const { return FShown.toSource(shown); }
    TScript Script() const { return FScript; }
    const TTransformSettings& Settings() const { return FSettings; }
    // While the whole book is still being made.
    bool Completing() const { return FShown.isPartial(); }

signals:
    // The reader chose a script for the book on show.
    void ScriptChosen(const QString& script);
    // The view holds the whole shown text, not only the lines at the place.
    void TextCompleted();

private:
    TScript ScriptFor(const QString& key) const;
    TTextTransform TransformFor(TScript script);
    void Complete(TShownText whole);
    void FillMenu(QMenu* menu, QActionGroup*& group, void (TShownTextController::*chosen)(TScript));
    void BookScriptChosen(TScript script);
    void DefaultScriptChosen(TScript script);
    static void Check(QActionGroup* group, TScript script);

    TParts FParts;
    TTransformSettings FSettings;
    TScript FScript = TScript::None;
    TShownText FShown;
    QActionGroup* FBookGroup = nullptr;
    QActionGroup* FDefaultGroup = nullptr;
    TBackgroundTask* FCompletion;
    TBackgroundTask* FPreparation;
};
