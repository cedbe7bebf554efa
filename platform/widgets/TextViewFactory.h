#pragma once

class QWidget;
class TTextView;

// The reading view the main window uses, owned by `parent`; one place to
// choose the implementation.
TTextView* CreateTextView(QWidget* parent);
