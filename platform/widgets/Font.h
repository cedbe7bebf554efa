#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// A font as the settings file and the display controller know it: a QFont
// plus what Qt keeps elsewhere or not at all (the Windows character set, the
// colour as 0x00BBGGRR and the height in pixels). Size and height are two
// views of one value, converted at a fixed 96 pixels per inch so stored
// settings never depend on the screen the program runs on.
class TFont {
public:
    // The point sizes the drawn font is held to, whatever Size says.
    static constexpr int MinDrawnPoints = 1;
    static constexpr int MaxDrawnPoints = 400;

    TFont();

    QString Name() const;
    void SetName(const QString& name);
    int Size() const;              // points
    void SetSize(int points);
    int Height() const;            // -(size * 96 / 72), rounded, held to the int range
    void SetHeight(int height);
    int Charset() const;
    void SetCharset(int charset);
    int Color() const;             // 0x00BBGGRR
    void SetColor(int color);

    // The face and style as Qt draws them; bold, italic and the like live
    // here. Its point size is Size held to MinDrawnPoints..MaxDrawnPoints.
    const QFont& Font() const;
    void SetFont(const QFont& font);

    bool operator==(const TFont& other) const = default;

private:
    QFont FFont;
    int FSize = 0; // points, as stored; FFont holds them drawable
    int FCharset = 1;
    int FColor = 0;
};

// Colours are stored as 0x00BBGGRR, red in the lowest byte.
QColor ColorFromBgr(int bgr);
int BgrFromColor(const QColor& color);

// The conversions between points and pixel height at 96 pixels per inch,
// rounded half away from zero; a result beyond the int range saturates.
int HeightFromSize(int points);
int SizeFromHeight(int height);
