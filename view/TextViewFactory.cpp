/*
 * Creates the reading view through a replaceable maker, and makes the paged view when no maker is
 * set.
 */
#include "view/TextViewFactory.h"

#include "view/PagedView.h"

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
    return new TPagedView(parent);
}

void SetTextViewMaker(TextViewMaker maker)
{
    Maker() = std::move(maker);
}
