#pragma once

#include <QString>
#include <QtGlobal>
#include <exception>
#include <utility>

class QDialog;
class QImage;
class QMenu;
class QMimeData;
class QPoint;
class QRect;
class QWidget;

// The foundation library's utility functions that need the user interface:
// message boxes, shell, modal forms, menus, clipboard, drops and keys.
namespace arx {

// Message boxes, modal and on top of all windows; a null owner means the
// main window. AskBox and WarnBox default to Cancel and count closing the
// box as Cancel.
int HintBox(const QString& Text, const QString& Caption, QWidget* Owner = nullptr);
bool AskBox(const QString& Text, const QString& Caption, QWidget* Owner = nullptr);
bool WarnBox(const QString& Text, const QString& Caption, QWidget* Owner = nullptr);
int ErrorBox(const QString& Text, const QString& Caption, QWidget* Owner = nullptr);
// The result code of a box closed with OK.
constexpr int IdOk = 1;

// The standard error box for an error that escaped an operation the user
// started: its message (empty for a thrown object that is no exception),
// caption "错误".
void ShowException(std::exception_ptr Error);

// A slot or event handler that runs Handler and shows its errors with
// ShowException on the spot. Qt's signal code is not built to let an
// exception pass through it, so none may leave a slot.
template <class F>
auto Reported(F Handler)
{
    return [Handler = std::move(Handler)](auto&&...) {
        try {
            Handler();
        } catch (...) {
            ShowException(std::current_exception());
        }
    };
}

// Opens a document or address with the desktop's "open" action. Parameters
// and directory are accepted for the callers' sake; the desktop takes none.
void ShellOpen(const QString& File, const QString& Parameters = QString(),
               const QString& Directory = QString());

// Shows the form modally and destroys it afterwards, on every path.
void FormShowModal(QDialog* Form);
// Moves the form's top-left corner to the mouse cursor, or as near to it
// as keeps the form on the cursor's screen.
void SetFormPosAtMouse(QWidget* Form);

// Pops the menu up at the mouse cursor.
void PopMenu(QMenu* Menu);
// Pops the menu up at (DX, Control's height + DY) of Control, so zero
// offsets put it under the control's bottom-left corner.
void PopMenu(QMenu* Menu, QWidget* Control, int DY, int DX);

void CopyToClipboard(const QString& Text);

// The full path of the first local file of a drop, empty when there is none.
QString GetDragFileName(const QMimeData* Data);

// Virtual key codes of the Windows keyboard (34 is Page Down).
// The global forms deliver to this program's focused widget; the forms with
// a window post to that window. Results as their Windows namesakes.
int VKeyDown(unsigned short Key);
int VKeyUp(unsigned short Key);
int VKeyPress(unsigned short Key);
int VKeyCombo(unsigned short Key1, unsigned short Key2);
bool VKeyDown(QWidget* Window, unsigned short Key);
bool VKeyPress(QWidget* Window, unsigned short Key);
bool VKeyCombo(QWidget* Window, unsigned short Key1, unsigned short Key2);
// True while the key is held down; known for Shift, Ctrl and Alt only.
bool IsKeyDown(unsigned short Key);

// Forms and controls.

// Sets the control's size to Width x Scale by Height x Scale, each cut
// toward zero.
void ZoomControl(QWidget* Control, int Width, int Height, float Scale);
// For dragging a form by its body: moves Form as far as the cursor has
// moved since Last, then records the cursor in Last. The caller puts the
// cursor position in Last when the drag starts.
void SetFormPosAsMouseMove(QWidget* Form, QPoint& Last);
// Keeps Form below all other windows, as if it lay on the desktop.
void SetFormOnDeskTop(QWidget* Form);
// Takes the main window's button out of the taskbar: it becomes a tool
// window, which desktops leave out of their task lists.
void HideAppBar();
// The desktop's folder chooser with Caption as its title, owned by the main
// window; the chosen folder, or empty when the user cancels.
QString OpenDirDlg(const QString& Caption);

// Screen pictures and resolutions. Where the desktop does not let a program
// read the screen (some Wayland sessions), snapshots come out empty.

// The file format of a saved screen picture; anything but ifJPEG is a
// bitmap file.
enum TImageFormat { ifBMP = 0, ifJPEG = 1 };

// Bitmap becomes the Rect part of Canvas, sized to Rect; what lies outside
// the canvas is black.
void ScreenSnapshot(QImage* Bitmap, const QImage& Canvas, const QRect& Rect);
// The whole primary screen.
void FullScreenSnapshot(QImage* Bitmap);
// The screen area that Window's frame covers, with whatever is visible
// there, overlapping windows included.
void WindowSnapshot(QImage* Bitmap, QWidget* Window);
// Save a picture as JPEG (the encoder's default quality) or the whole screen
// as JPEG or bitmap. A file that cannot be written throws std::runtime_error
// naming it, and an existing file stays as it was; so does a screen that
// could not be read.
void BmpToJpeg(const QImage* Bitmap, const QString& FileName);
void ScreenToFile(const QString& FileName, TImageFormat Format);
// The colour of the screen pixel at (X, Y): red in the low byte, then green,
// then blue. 0 (black) when the screen cannot be read there.
quint32 GetPosColor(int X, int Y);
// Horizontal dots per inch: of the desktop (its logical resolution, which
// fonts are sized by), and of the default printer, which throws
// std::runtime_error when there is none.
int GetDeskTopDpi();
int GetPrinterDpi();

} // namespace arx
