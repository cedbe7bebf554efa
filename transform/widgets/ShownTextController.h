#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "library/BookPlace.h"
#include "platform/BackgroundTask.h"
#include "transform/CleaningRules.h"
#include "transform/CleaningStep.h"
#include "transform/ShownText.h"
#include "transform/TextTransform.h"
#include "transform/TransformSettings.h"
#include "view/ParagraphIndex.h"

class QAction;
class QActionGroup;
class QMenu;
class TTextView;

// Shows the book on the view as the reader chose to see it: the page at the
// place at once, the whole book made in the background and put in its
// place. Positions go both ways between the view and the file's text, for
// whatever keeps them (places, bookmarks). The script of the book on show
// and the one for new books are chosen on two menus, the cleaning of the
// book on show with a switch, its rules in a dialog.
class TShownTextController : public QObject {
    Q_OBJECT
public:
    struct TParts {
        TTextView* View;
        // Filled here with the scripts, one checkable entry each.
        QMenu* BookScripts;
        QMenu* DefaultScripts;
        QAction* Cleaning;      // checkable
        QAction* CleaningRules; // opens the rules dialog
        QString SettingsFile;
        QString RulesFile;
    };

    TShownTextController(const TParts& parts, QObject* parent);
    ~TShownTextController() override;

    // Starts loading what showing in `look` takes while the book is read
    // from disk. Its script is a key as the library keeps it; empty or
    // unknown means the default for new books.
    void Prepare(const TBookLook& look);
    // Replaces the view's text with `decoded` shown as `look` says, the line
    // holding `sourcePosition` (in `decoded`) at the top when it is past 0.
    void SetText(QString decoded, const TBookLook& look, int sourcePosition);
    void Clear();

    int ToShown(int source) const { return FShown.toShown(source); }
    int ToSource(int shown) const { return FShown.toSource(shown); }
    TScript Script() const { return FScript; }
    // While the whole book is still being made.
    bool Completing() const { return FShown.isPartial(); }

signals:
    // The reader chose another look for the book on show.
    void LookChosen(const TBookLook& look);
    // The view holds the whole shown text, not only the lines at the place.
    void TextCompleted();

private:
    // A cleaning step that ran over the book on show, with the rule it came
    // from, so the rules dialog can say what it changed.
    struct TRunRule {
        TCleaningRule Rule;
        std::shared_ptr<const TCleaningStep> Step;
    };

    TScript ScriptFor(const QString& key) const;
    TTextTransform TransformFor(const TBookLook& look);
    const TCleaningRules& Rules();
    void Complete(TShownText whole, TParagraphIndex index);
    void FillMenu(QMenu* menu, QActionGroup*& group, void (TShownTextController::*chosen)(TScript));
    void BookScriptChosen(TScript script);
    void DefaultScriptChosen(TScript script);
    void ShowRules();
    void CountChanges(class TCleaningRulesDialog& dialog, TBackgroundTask& counting);
    void SaveSwitches(const std::vector<bool>& switches);
    void Tell(const QString& text, const QString& caption) const;
    static void Check(QActionGroup* group, TScript script);

    TParts FParts;
    TTransformSettings FSettings;
    TBookLook FLook;
    TScript FScript = TScript::None;
    TShownText FShown;
    std::optional<TCleaningRules> FRules;
    std::vector<TRunRule> FRunRules;
    QActionGroup* FBookGroup = nullptr;
    QActionGroup* FDefaultGroup = nullptr;
    TBackgroundTask* FCompletion;
    TBackgroundTask* FPreparation;
};
