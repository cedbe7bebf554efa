#include "platform/widgets/Font.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
constexpr double kPixelsPerInch = 96.0;
constexpr double kPointsPerInch = 72.0;

// Rounded half away from zero, like lround, and held to the int range: a
// settings file may say anything, and -2147483648 points is more pixels than
// an int holds. The arithmetic is done in double, which holds every int
// exactly and four thirds of any int without overflow.
int SaturatedRound(double value)
{
    return static_cast<int>(std::clamp(std::round(value), double(INT_MIN), double(INT_MAX)));
}

// What Qt is asked to draw. Below 1 point Qt refuses the size; above 400
// points (533 pixels, half a screen for one character) nothing readable is
// left and glyph caches of that size only cost memory.
int DrawnPointSize(int points)
{
    return std::clamp(points, TFont::MinDrawnPoints, TFont::MaxDrawnPoints);
}
} // namespace

int HeightFromSize(int points)
{
    return SaturatedRound(-(points * kPixelsPerInch / kPointsPerInch));
}

int SizeFromHeight(int height)
{
    return SaturatedRound(std::abs(double(height)) * kPointsPerInch / kPixelsPerInch);
}

QColor ColorFromBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int BgrFromColor(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

TFont::TFont()
{
    FFont.setFamily(QStringLiteral("宋体"));
    SetSize(SizeFromHeight(-14));
}

QString TFont::Name() const
{
    return FFont.family();
}

void TFont::SetName(const QString& name)
{
    FFont.setFamily(name);
}

int TFont::Size() const
{
    return FSize;
}

void TFont::SetSize(int points)
{
    // The settings keep what they said; only the drawn font is held sane.
    FSize = points;
    FFont.setPointSize(DrawnPointSize(points));
}

int TFont::Height() const
{
    return HeightFromSize(Size());
}

void TFont::SetHeight(int height)
{
    SetSize(SizeFromHeight(height));
}

int TFont::Charset() const
{
    return FCharset;
}

void TFont::SetCharset(int charset)
{
    FCharset = charset & 0xFF;
}

int TFont::Color() const
{
    return FColor;
}

void TFont::SetColor(int color)
{
    FColor = color;
}

const QFont& TFont::Font() const
{
    return FFont;
}

void TFont::SetFont(const QFont& font)
{
    FFont = font;
    if (font.pointSize() > 0) {
        FSize = font.pointSize();
        // Touched only when out of bounds: a fractional size stays as chosen.
        if (FSize != DrawnPointSize(FSize)) {
            FFont.setPointSize(DrawnPointSize(FSize));
        }
    } else if (font.pixelSize() > 0) {
        FSize = SizeFromHeight(font.pixelSize());
        FFont.setPointSize(DrawnPointSize(FSize));
    }
}
