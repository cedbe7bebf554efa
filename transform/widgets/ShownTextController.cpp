#include "transform/widgets/ShownTextController.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <QtDebug>

#include "platform/widgets/MessageBox.h"
#include "platform/widgets/Modal.h"
#include "transform/ScriptConverter.h"
#include "transform/widgets/CleaningRulesDialog.h"
#include "view/TextView.h"

namespace {

const QString kScriptCaption = QStringLiteral("简繁转换");
const QString kCleaningCaption = QStringLiteral("净化");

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
    connect(FParts.Cleaning, &QAction::triggered, this, [this](bool on) {
        emit LookChosen({FLook.Script, on});
    });
    connect(FParts.CleaningRules, &QAction::triggered, this, &TShownTextController::ShowRules);
    Prepare({});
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

void TShownTextController::Prepare(const TBookLook& look)
{
    const TScript wanted = ScriptFor(look.Script);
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

// Said after what is being done now, not from inside a book's loading.
void TShownTextController::Tell(const QString& text, const QString& caption) const
{
    QWidget* window = FParts.View->widget();
    QTimer::singleShot(0, window, [text, caption, window] {
        platform::showMessageBox({text, caption, platform::BoxIcon::Warning, platform::BoxButtons::Ok, window});
    });
}

// Read when first needed, so a reader who never cleans gets no rules file;
// lines that cannot be rules are told once for each reading of the file.
const TCleaningRules& TShownTextController::Rules()
{
    if (!FRules) {
        try {
            FRules = TCleaningRules::Load(FParts.RulesFile);
        } catch (const std::exception& e) {
            FRules = TCleaningRules::Defaults();
            qWarning("transform: %s", e.what());
        }
        QStringList broken;
        for (const TCleaningRules::TBroken& line : FRules->Broken) {
            broken << QStringLiteral("净化规则第 %1 行有错，已跳过：%2").arg(line.Line).arg(line.Message);
        }
        if (!broken.isEmpty()) {
            Tell(broken.join(u'\n'), kCleaningCaption);
        }
    }
    return *FRules;
}

// A script that cannot be loaded (OpenCC's data missing) leaves the book in
// the file's script, and the reader is told why.
//
// Cleaning rules are written for Simplified characters, as web-novel
// clutter mostly is: they clean a book before it goes to Traditional, and
// after it has come to Simplified.
TTextTransform TShownTextController::TransformFor(const TBookLook& look)
{
    TTextTransform::TSteps steps;
    FRunRules.clear();
    if (look.Clean) {
        for (const TCleaningRule& rule : Rules().Rules) {
            if (rule.Enabled) {
                FRunRules.push_back({rule, std::make_shared<TCleaningStep>(rule)});
                steps.push_back(FRunRules.back().Step);
            }
        }
    }
    if (FScript != TScript::None) {
        try {
            const auto at = FScript == TScript::Simplified ? steps.begin() : steps.end();
            steps.insert(at, TScriptConverter::For(FScript));
        } catch (const std::exception& e) {
            Tell(QStringLiteral("无法转换为%1：%2").arg(ScriptChoice(FScript).Caption, QString::fromUtf8(e.what())),
                 kScriptCaption);
        }
    }
    return TTextTransform(std::move(steps));
}

void TShownTextController::SetText(QString decoded, const TBookLook& look, int sourcePosition)
{
    FCompletion->Cancel();
    FLook = look;
    FScript = ScriptFor(look.Script);
    Check(FBookGroup, FScript);
    FParts.Cleaning->setChecked(look.Clean);
    const TTextTransform transform = TransformFor(look);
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
        if (!whole) {
            return;
        }
        auto index = std::make_shared<TParagraphIndex>(TParagraphIndex::Built(whole->Text));
        post([this, whole = std::make_shared<TShownText>(std::move(*whole)), index] {
            Complete(std::move(*whole), std::move(*index));
        });
    });
}

// The whole book's paragraph index is built with it, off the window's
// thread: the swap has to fit between two frames.
void TShownTextController::Complete(TShownText whole, TParagraphIndex index)
{
    TTextView* view = FParts.View;
    const int top = FShown.toSource(view->topPosition());
    FShown = std::move(whole);
    view->beginUpdate();
    view->setIndexedText(FShown.Text, std::move(index));
    view->setTopPosition(FShown.toShown(top));
    view->endUpdate();
    emit TextCompleted();
}

void TShownTextController::Clear()
{
    FCompletion->Cancel();
    FShown = {};
    FRunRules.clear();
    FParts.View->clear();
}

void TShownTextController::BookScriptChosen(TScript script)
{
    emit LookChosen({QLatin1String(ScriptChoice(script).Key), FLook.Clean});
}

void TShownTextController::DefaultScriptChosen(TScript script)
{
    FSettings.DefaultScript = script;
    Prepare({});
    try {
        FSettings.Save(FParts.SettingsFile);
    } catch (const std::exception& e) {
        qWarning("transform: %s", e.what());
    }
}

// The file is read anew each time, so rules edited by hand show up here.
void TShownTextController::ShowRules()
{
    FRules.reset();
    TCleaningRulesDialog dialog(Rules().Rules, FParts.RulesFile, FParts.View->widget());
    TBackgroundTask counting;
    CountChanges(dialog, counting);
    if (platform::runModal(&dialog) != QDialog::Accepted) {
        return;
    }
    counting.Cancel();
    SaveSwitches(dialog.Switches());
}

// A rule that cleaned the book on show says what it changed; the others
// are counted over the text as it is shown.
void TShownTextController::CountChanges(TCleaningRulesDialog& dialog, TBackgroundTask& counting)
{
    const std::vector<TCleaningRule>& rules = Rules().Rules;
    std::vector<std::pair<int, std::shared_ptr<const TCleaningStep>>> uncounted;
    for (int i = 0; i < static_cast<int>(rules.size()); ++i) {
        const auto ran = std::find_if(FRunRules.begin(), FRunRules.end(), [&](const TRunRule& run) {
            return run.Rule.Pattern == rules[i].Pattern && run.Rule.Replacement == rules[i].Replacement;
        });
        if (ran == FRunRules.end()) {
            uncounted.emplace_back(i, std::make_shared<TCleaningStep>(rules[i]));
        } else if (!Completing()) {
            dialog.SetCount(i, ran->Step->changed());
        } else {
            connect(this, &TShownTextController::TextCompleted, &dialog,
                    [&dialog, i, step = ran->Step] { dialog.SetCount(i, step->changed()); });
        }
    }
    counting.Start([&dialog, uncounted, text = FParts.View->text()](const std::atomic<bool>& cancel,
                                                                    const TBackgroundTask::Post& post) {
        for (const auto& [rule, step] : uncounted) {
            const int count = step->count(text, cancel);
            if (cancel.load()) {
                return;
            }
            post([&dialog, rule, count] { dialog.SetCount(rule, count); });
        }
    });
}

// The switches go into the rules file, and the book on show is cleaned
// anew when it is cleaned at all.
void TShownTextController::SaveSwitches(const std::vector<bool>& switches)
{
    TCleaningRules rules = Rules();
    bool changed = false;
    for (size_t i = 0; i < switches.size() && i < rules.Rules.size(); ++i) {
        changed |= rules.Rules[i].Enabled != switches[i];
        rules.Rules[i].Enabled = switches[i];
    }
    if (!changed) {
        return;
    }
    try {
        rules.SaveSwitches(FParts.RulesFile);
    } catch (const std::exception& e) {
        Tell(QStringLiteral("无法保存净化规则：%1").arg(QString::fromUtf8(e.what())), kCleaningCaption);
    }
    FRules = std::move(rules);
    if (FLook.Clean) {
        emit LookChosen(FLook);
    }
}
