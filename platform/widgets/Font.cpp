#include "platform/widgets/Font.h"

#include <cmath>

namespace {
constexpr double kPixelsPerInch = 96.0;
constexpr double kPointsPerInch = 72.0;
} // namespace

int HeightFromSize(int points)
{
    return -static_cast<int>(std::lround(points * kPixelsPerInch / kPointsPerInch));
}

int SizeFromHeight(int height)
{
    return static_cast<int>(std::lround(std::abs(height) * kPointsPerInch / kPixelsPerInch));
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
    FFont.setPointSize(SizeFromHeight(-14));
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
    return FFont.pointSize();
}

void TFont::SetSize(int points)
{
    // Qt refuses sizes below 1; the stored value may still say 0.
    FFont.setPointSize(points > 0 ? points : 1);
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
}
