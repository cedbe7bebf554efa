#include "platform/widgets/Font.h"

#include <algorithm>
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
    // Qt refuses sizes below 1; the settings keep what they said.
    FSize = points;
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
    if (font.pointSize() > 0) {
        FSize = font.pointSize();
    } else if (font.pixelSize() > 0) {
        FSize = SizeFromHeight(font.pixelSize());
        FFont.setPointSize(std::max(FSize, 1));
    }
}
