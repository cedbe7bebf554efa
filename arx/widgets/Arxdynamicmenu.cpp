#include "arx/widgets/Arxdynamicmenu.h"

#include <QAction>
#include <QMenu>
#include <stdexcept>

namespace {
const char* const kCaptionProperty = "arxCaption";

QString ShownText(QString caption)
{
    return caption.replace(u'&', QStringLiteral("&&"));
}
} // namespace

TArxDynamicMenu::TArxDynamicMenu(QObject* Owner)
    : QObject(Owner)
{
}

TArxDynamicMenu::~TArxDynamicMenu() = default;

void TArxDynamicMenu::Load()
{
    if (FOnLoad) {
        FOnLoad(this);
    }
}

void TArxDynamicMenu::Save()
{
    if (FOnSave) {
        FOnSave(this);
    }
}

QAction* TArxDynamicMenu::Add(const QString& Caption)
{
    QAction* item = CreateMenuItem(Caption);
    if (QMenu* menu = TargetMenu()) {
        menu->addAction(item);
    }
    FMenuItems.append(item);
    // An item dies with its owner; by then its weak pointer is already
    // cleared, so dropping the cleared ones forgets exactly that item.
    connect(item, &QObject::destroyed, this,
            [this] { FMenuItems.removeIf([](const QPointer<QAction>& p) { return p.isNull(); }); });
    return item;
}

QAction* TArxDynamicMenu::CreateMenuItem(const QString& Caption)
{
    // Without a target nobody else would ever free the item.
    QObject* owner = FItemOwner ? FItemOwner.data() : this;
    auto* item = new QAction(ShownText(Caption), owner);
    item->setProperty(kCaptionProperty, Caption);
    connect(item, &QAction::triggered, this, [this, item] { ItemClicked(item); });
    return item;
}

void TArxDynamicMenu::Clear()
{
    QMenu* menu = TargetMenu();
    const QList<QPointer<QAction>> items = std::exchange(FMenuItems, {});
    for (const QPointer<QAction>& item : items) {
        if (!item) {
            continue;
        }
        if (menu) {
            menu->removeAction(item);
        }
        // Nothing uses a removed item again; freeing it now keeps a menu that
        // is refilled at every showing from growing for the whole session.
        // Later, because Clear may run from inside the item's own click.
        item->deleteLater();
    }
}

int TArxDynamicMenu::GetCount() const
{
    return static_cast<int>(FMenuItems.size());
}

int TArxDynamicMenu::GetMenuIndex(int Index) const
{
    if (Index < 0 || Index >= GetCount()) {
        throw std::out_of_range("TArxDynamicMenu::GetMenuIndex: index " + std::to_string(Index)
                                + " out of range");
    }
    const QMenu* menu = TargetMenu();
    return menu ? static_cast<int>(menu->actions().indexOf(FMenuItems[Index].data())) : -1;
}

void TArxDynamicMenu::SetPopupMenu(QMenu* Menu)
{
    if (Menu != FPopupMenu) {
        ReplaceTarget(Menu, nullptr, Menu);
    }
}

void TArxDynamicMenu::SetMenuItem(QAction* Item)
{
    if (Item != FMenuItem) {
        ReplaceTarget(nullptr, Item, Item);
    }
}

void TArxDynamicMenu::ReplaceTarget(QMenu* Menu, QAction* Item, QObject* Target)
{
    for (QObject* old : {static_cast<QObject*>(FPopupMenu), static_cast<QObject*>(FMenuItem)}) {
        if (old) {
            disconnect(old, &QObject::destroyed, this, nullptr);
        }
    }
    FPopupMenu = Menu;
    FMenuItem = Item;
    FItemOwner = Target;
    if (Target) {
        connect(Target, &QObject::destroyed, this, &TArxDynamicMenu::TargetDestroyed);
    }
}

void TArxDynamicMenu::SetOnMenuClick(TNotifyEvent Handler)
{
    // Items call the handler through this component, so every existing item
    // follows the change.
    FOnMenuClick = std::move(Handler);
}

QString TArxDynamicMenu::Caption(const QAction* Item)
{
    if (!Item) {
        return {};
    }
    const QVariant caption = Item->property(kCaptionProperty);
    return caption.isValid() ? caption.toString() : Item->text();
}

QMenu* TArxDynamicMenu::TargetMenu() const
{
    if (FPopupMenu) {
        return FPopupMenu;
    }
    if (FMenuItem) {
        return FMenuItem->menu();
    }
    return nullptr;
}

void TArxDynamicMenu::TargetDestroyed(QObject*)
{
    // Only the current target is connected, and it is gone.
    FPopupMenu = nullptr;
    FMenuItem = nullptr;
    FItemOwner = nullptr;
}

void TArxDynamicMenu::ItemClicked(QAction* Item)
{
    // A copy: the handler may replace itself while it runs.
    const TNotifyEvent handler = FOnMenuClick;
    if (handler) {
        handler(Item);
    }
}
