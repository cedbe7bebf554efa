#pragma once

#include <ostream>

#include "view/ReadingLayout.h"

// Failures name the values, not the bytes.
inline void PrintTo(const TReadingLayout& l, std::ostream* os)
{
    *os << "{line " << l.lineSpacing << ", paragraph " << l.paragraphSpacing << ", margins " << l.leftMargin << '/'
        << l.rightMargin << ", indent " << l.firstLineIndent << '}';
}
