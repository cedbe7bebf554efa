#pragma once

#include <functional>

class QWidget;
class TTextView;

// The reading view the main window uses, owned by `parent`; one place to
// choose the implementation.
TTextView* CreateTextView(QWidget* parent);

// Benchmarks compare views through the same window; an empty maker restores
// the default view.
using TextViewMaker = std::function<TTextView*(QWidget* parent)>;
void SetTextViewMaker(TextViewMaker maker);
