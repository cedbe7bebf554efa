#include "transform/widgets/ShownTextController.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QtDebug>

#include "platform/widgets/MessageBox.h"
#include "transform/ScriptConverter.h"
#include "view/TextView.h"

namespace {

const QString kCaption = QStringLiteral("简繁转换");

} // namespace

TShownTextController::TShownTextController(const TParts& parts, QObject* parent)
    : QObject(parent)
    , FParts(parts)
    , FSettings(TTransformSettings::Load(parts.SettingsFile))
    , FCompletion(new TBackgroundTask(this))
    , FPreparation(new TBackgroundTask(this))
{
    FillMenu(FParts.BookScripts, FBookGroup, &TShownTextController::BookScriptChosen);
    FillMenu(FParts.DefaultScripts, FDefaultGroup, &TShownTextController::DefaultScriptChosen);
    Check(FBookGroup, FSettings.DefaultScript);
    Check(FDefaultGroup, FSettings.DefaultScript);
    Prepare(QString());
}

TShownTextController::~TShownTextController()
{
    FCompletion->Cancel();
    FPreparation->Cancel();
}

void TShownTextController::FillMenu(QMenu* menu, QActionGroup*& group, void (TShownTextController::*chosen)(TScript))
{
    group = new QActionGroup(menu);
    for (const TScriptChoice& choice : ScriptChoices()) {
        QAction* action = menu->addAction(choice.Caption);
        action->setCheckable(true);
        action->setData(static_cast<int>(choice.Script));
        group->addAction(action);
        const TScript script = choice.Script;
        connect(action, &QAction::triggered, this, [this, chosen, script] { (this->*chosen)(script); });
    }
}

void TShownTextController::Check(QActionGroup* group, TScript script)
{
    for (QAction* action : group->actions()) {
        action->setChecked(action->data().toInt() == static_cast<int>(script));
    }
}

TScript TShownTextController::ScriptFor(const QString& key) const
{
    TScript script = FSettings.DefaultScript;
    ScriptFromKey(key, script);
    return script;
}

void TShownTextController::Prepare(const QString& script)
{
    const TScript wanted = ScriptFor(script);
    if (wanted == TScript::None) {
        return;
    }
    FPreparation->Start([wanted](const std::atomic<bool>&, const TBackgroundTask::Post&) {
        try {
            TScriptConverter::For(wanted);
        } catch (const std::exception&) {
            // Said when the book is shown, which tries again.
        }
    });
}

// A script that cannot be loaded (OpenCC's data missing) leaves the book as
// the file has it, and the reader is told why.
TTextTransform TShownTextController::TransformFor(TScript script)
{
    if (script == TScript::None) {
        return {};
    }
    try {
        return TTextTransform({TScriptConverter::For(script)});
    } catch (const std::exception& e) {
        platform::showMessageBox({QStringLiteral("无法转换为%1：%2").arg(ScriptChoice(script).Caption,
                                                                          QString::fromUtf8(e.what())),
                                  kCaption, platform::BoxIcon::Warning, platform::BoxButtons::Ok,
                                  FParts.View->widget()});
        return {};
    }
}

void TShownTextController::SetText(QString decoded, const QString& script, int sourcePosition)
{
    FCompletion->Cancel();
    FScript = ScriptFor(script);
    Check(FBookGroup, FScript);
    const TTextTransform transform = TransformFor(FScript);
    FShown = transform.around(std::move(decoded), sourcePosition);
    TTextView* view = FParts.View;
    view->setText(FShown.Text);
    if (sourcePosition > 0) {
        view->setTopPosition(FShown.toShown(sourcePosition));
    }
    if (!FShown.isPartial()) {
        return;
    }
    const TShownText first = FShown;
    FCompletion->Start([this, transform, first](const std::atomic<bool>& cancel, const TBackgroundTask::Post& post) {
        std::optional<TShownText> whole = transform.complete(first, cancel);
        if (whole) {
            post([this, whole = std::make_shared<TShownText>(std::move(*whole))] { Complete(std::move(*whole)); });
        }
    });
}

void TShownTextController::Complete(TShownText whole)
{
    TTextView* view = FParts.View;
    const int top = FShown.toSource(view->topPosition());
    FShown = std::move(whole);
    view->beginUpdate();
    view->setText(FShown.Text);
    view->setTopPosition(FShown.toShown(top));
    view->endUpdate();
    emit TextCompleted();
}

void TShownTextController::Clear()
{
    FCompletion->Cancel();
    FShown = {};
    FParts.View->clear();
}

void TShownTextController::BookScriptChosen(TScript script)
{
    emit ScriptChosen(QLatin1String(ScriptChoice(script).Key));
}

void TShownTextController::DefaultScriptChosen(TScript script)
{
    FSettings.DefaultScript = script;
    Prepare(QString());
    try {
        FSettings.Save(FParts.SettingsFile);
    } catch (const std::exception& e) {
        qWarning("transform: %s", e.what());
    }
}
