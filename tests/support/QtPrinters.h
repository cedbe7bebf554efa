#pragma once

// GoogleTest shows Qt strings as text, not as arrays of 2-byte objects.

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
