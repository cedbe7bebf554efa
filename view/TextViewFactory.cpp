#include "view/TextViewFactory.h"

#include "view/ReaderView.h"

namespace {

TextViewMaker& Maker()
{
    static TextViewMaker maker;
    return maker;
}

} // namespace

TTextView* CreateTextView(QWidget* parent)
{
    if (Maker()) {
        return Maker()(parent);
    }
    return new TReaderView(parent);
}

void SetTextViewMaker(TextViewMaker maker)
{
    Maker() = std::move(maker);
}
