/*
 * Draws each shelf cell as a generated cover: a rounded card in a colour derived from a hash of
 * the title, a darker spine stripe, the title and the author, and below the card the title again
 * and a caption from the model. paint reads title and author from the title and author columns of
 * the index's row, whatever column it is called for. MissingRole turns the card grey and the title
 * below it into placeholder colour. CardColor and PaintCard are static and need no delegate to
 * draw the same card.
 */
#include "library/widgets/BookCoverDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include "library/widgets/ShelfModel.h"

namespace {

constexpr int kCardWidth = 112;
constexpr int kCardHeight = 150;
constexpr int kMargin = 8;
constexpr int kRadius = 6;

// FNV-1a over the title's UTF-16 units: a hash that is the same in every
// process and every Qt release, unlike qHash.
quint32 StableHash(const QString& text)
{
    // Starts from FNV-1a's 32-bit offset basis and multiplies by its prime; unsigned overflow
    // wraps modulo 2^32, as the hash needs.
    quint32 hash = 2166136261u;
    for (const QChar c : text) {
        hash = (hash ^ c.unicode()) * 16777619u;
    }
    return hash;
}

} // namespace

QColor TBookCoverDelegate::CardColor(const QString& title)
{
    const quint32 hash = StableHash(title);
    // Muted colours of every hue, light or dark by turns, so that
    // neighbours on the shelf differ.
    const int hue = static_cast<int>(hash % 360);
    // hash % 360 gives hues 0 to 359 and bit 9 picks value 150 or 200, with saturation fixed at
    // 110.
    const int value = (hash >> 9) % 2 == 0 ? 150 : 200;
    return QColor::fromHsv(hue, 110, value);
}

void TBookCoverDelegate::PaintCard(QPainter& painter, const QRect& card, const QString& title, const QString& author,
                                   bool missing)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = CardColor(title);
    if (missing) {
        // Saturation 0 and value 190 give one plain grey for every missing book, whatever its
        // title.
        colour = QColor::fromHsv(colour.hsvHue(), 0, 190);
    }
    QPainterPath outline;
    outline.addRoundedRect(card, kRadius, kRadius);
    painter.fillPath(outline, colour);
    // The spine: a 3-pixel stripe 6 pixels in from the left edge, darker by the factor 125.
    painter.fillRect(QRect(card.left() + 6, card.top(), 3, card.height()), colour.darker(125));
    // Lightness is HSL, 0 to 255: dark ink on light cards, near white on dark ones.
    const QColor ink = colour.lightness() > 150 ? QColor(40, 40, 40) : QColor(250, 250, 250);
    painter.setPen(ink);
    QFont titleFont = painter.font();
    titleFont.setBold(true);
    titleFont.setPixelSize(17);
    painter.setFont(titleFont);
    // The box leaves 36 pixels at the bottom for the author line; TextWrapAnywhere breaks inside
    // words, as a title without spaces needs.
    const QRect titleBox = card.adjusted(16, 14, -10, -36);
    painter.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, title);
    QFont authorFont = painter.font();
    authorFont.setBold(false);
    authorFont.setPixelSize(12);
    painter.setFont(authorFont);
    const QRect authorBox(card.left() + 12, card.bottom() - 30, card.width() - 20, 22);
    painter.drawText(authorBox, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(author, Qt::ElideRight, authorBox.width()));
    painter.restore();
}

void TBookCoverDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QAbstractItemModel* model = index.model();
    const QString title = model->index(index.row(), TShelfModel::ColTitle).data().toString();
    const QString author = model->index(index.row(), TShelfModel::ColAuthor).data().toString();
    const bool missing = index.data(TShelfModel::MissingRole).toBool();
    const QRect cell = option.rect;
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(cell.adjusted(2, 2, -2, -2), option.palette.color(QPalette::Highlight).lighter(170));
    }
    // Centred across the cell, 8 pixels from its top: in the 136-pixel cell that leaves 12 pixels
    // on each side.
    const QRect card(cell.left() + (cell.width() - kCardWidth) / 2, cell.top() + kMargin, kCardWidth, kCardHeight);
    PaintCard(*painter, card, title, author, missing);
    painter->save();
    const QFontMetrics metrics(option.font);
    const int line = metrics.height();
    // QRect's bottom is its last pixel row, so the title line starts 163 pixels below the cell's
    // top, and the caption one line lower.
    const QRect titleLine(cell.left() + 4, card.bottom() + 6, cell.width() - 8, line);
    painter->setPen(option.palette.color(missing ? QPalette::PlaceholderText : QPalette::Text));
    painter->drawText(titleLine, Qt::AlignCenter, metrics.elidedText(title, Qt::ElideRight, titleLine.width()));
    painter->setPen(option.palette.color(QPalette::PlaceholderText));
    painter->drawText(titleLine.translated(0, line), Qt::AlignCenter, index.data(TShelfModel::CaptionRole).toString());
    painter->restore();
}

QSize TBookCoverDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Every cell gets the same fixed size, whatever the font or the book.
    return CellSize;
}
