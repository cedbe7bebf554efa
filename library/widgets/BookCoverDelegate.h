#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// The shelf's covers. A plain-text book has none, so one is drawn: its title
// and author on a card whose colour comes from the title, the same on every
// machine and in every session; nothing is fetched. Under the card, the
// title and how far the reader is, or that the file is gone.
class TBookCoverDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr QSize CellSize{136, 218};

    static QColor CardColor(const QString& title);
    static void PaintCard(QPainter& painter, const QRect& card, const QString& title, const QString& author,
                          bool missing);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
