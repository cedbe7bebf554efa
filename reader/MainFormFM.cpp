#include "reader/MainFormFM.h"

#include <QGuiApplication>
#include <QScreen>

#include "reader/ProductConstants.h"

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(ProgramTitle);
    resize(674, 436);
}

TMainForm::~TMainForm() = default;
