/*
 * Creates the reading view: an installed maker builds it when one is set, otherwise a TReaderView
 * parented to the given widget is built.
 */
#include "platform/widgets/TextViewFactory.h"

#include "platform/widgets/ReaderView.h"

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
