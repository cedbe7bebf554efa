#include "platform/widgets/TextViewFactory.h"

#include "platform/widgets/PlainTextView.h"

TTextView* CreateTextView(QWidget* parent)
{
    return new TPlainTextView(parent);
}
