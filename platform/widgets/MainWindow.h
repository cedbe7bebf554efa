#pragma once

class QWidget;

namespace platform {

// The program's main window: its visible QMainWindow, else the active
// window; null when there is neither.
QWidget* mainWindow();

} // namespace platform
