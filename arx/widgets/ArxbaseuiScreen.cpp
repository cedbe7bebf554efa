/*
 * Screen captures, image saving and resolution queries. Every capture goes through one helper that
 * grabs a rectangle of the primary screen's desktop and gives a null image when there is no screen
 * or the rectangle is empty. Saving encodes into memory first and then writes the file atomically,
 * so any failure throws and leaves the old file in place.
 */
#include "arx/widgets/Arxbaseui.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QWidget>
#include <stdexcept>

#include "platform/AtomicFile.h"

namespace arx {
namespace {

// Used only when there is no primary screen.
constexpr int kUsualDesktopDpi = 96;

QImage grabScreenArea(const QRect& area)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || area.isEmpty()) {
        return QImage();
    }
    // Window id 0 grabs the desktop itself, cut to the rectangle in its coordinates.
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// Encoded in memory first, so a picture that cannot be encoded never
// replaces a good file with a broken one.
void saveImage(const QImage& image, const QString& fileName, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The null check turns an empty snapshot into the same encoding error.
    if (image.isNull() || !image.save(&buffer, format)) {
        throw platform::saveError(fileName, QStringLiteral("图片无法编码"));
    }
    platform::writeFileAtomically(fileName, bytes);
}

} // namespace

void ScreenSnapshot(QImage* Bitmap, const QImage& Canvas, const QRect& Rect)
{
    if (Bitmap) {
        *Bitmap = Canvas.copy(Rect);
    }
}

void FullScreenSnapshot(QImage* Bitmap)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the empty rectangle yields a null grab, and copying its empty rect leaves
    // Bitmap null.
    const QImage whole = grabScreenArea(screen ? screen->geometry() : QRect());
    ScreenSnapshot(Bitmap, whole, whole.rect());
}

void WindowSnapshot(QImage* Bitmap, QWidget* Window)
{
    if (Bitmap && Window) {
        *Bitmap = grabScreenArea(Window->window()->frameGeometry());
    }
}

void BmpToJpeg(const QImage* Bitmap, const QString& FileName)
{
    saveImage(Bitmap ? *Bitmap : QImage(), FileName, "JPG");
}

void ScreenToFile(const QString& FileName, TImageFormat Format)
{
    QImage screen;
    FullScreenSnapshot(&screen);
    // Checked here so an unreadable screen throws its own message rather than the encoding one.
    if (screen.isNull()) {
        throw platform::saveError(FileName, QStringLiteral("无法读取屏幕"));
    }
    if (Format == ifJPEG) {
        BmpToJpeg(&screen, FileName);
    } else {
        saveImage(screen, FileName, "BMP");
    }
}

quint32 GetPosColor(int X, int Y)
{
    const QImage pixel = grabScreenArea(QRect(X, Y, 1, 1));
    if (pixel.isNull()) {
        return 0;
    }
    const QRgb rgb = pixel.pixel(0, 0);
    // Red goes to bits 0-7, green 8-15, blue 16-23: red 0x12, green 0x34, blue 0x56 gives
    // 0x563412.
    return quint32(qRed(rgb)) | quint32(qGreen(rgb)) << 8 | quint32(qBlue(rgb)) << 16;
}

int GetDeskTopDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchX()) : kUsualDesktopDpi;
}

int GetPrinterDpi()
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull()) {
        throw std::runtime_error("没有默认打印机");
    }
    // HighResolution makes the device report the printer's own resolution rather than the
    // screen's.
    const QPrinter device(printer, QPrinter::HighResolution);
    return device.logicalDpiX();
}

} // namespace arx
