#include "platform/widgets/LinkLabel.h"

#include <QMouseEvent>

TLinkLabel::TLinkLabel(const QString& caption, QWidget* parent)
    : QLabel(caption, parent)
{
    // Only the underline is set, so face and size still follow the form.
    QFont underlined;
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::SetHot(bool hot)
{
    if (!hot) {
        // An empty palette sets nothing, so the colours are inherited again.
        setPalette(QPalette());
        return;
    }
    QPalette colours;
    colours.setColor(QPalette::WindowText, Qt::blue);
    setPalette(colours);
}

void TLinkLabel::enterEvent(QEnterEvent* event)
{
    SetHot(true);
    QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent* event)
{
    SetHot(false);
    QLabel::leaveEvent(event);
}

void TLinkLabel::mousePressEvent(QMouseEvent* event)
{
    FPressed = event->button() == Qt::LeftButton;
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    if (click) {
        emit clicked();
    }
}
