#pragma once

#include <QObject>
#include <QTranslator>
#include <memory>

// Gives every window of the program one look and puts Qt's own texts (the
// edit fields' context menus, standard buttons) into Chinese. It must exist
// before the first window is created.
class TSkinCtrlModule : public QObject {
    Q_OBJECT
public:
    explicit TSkinCtrlModule(QObject* owner = nullptr);
    ~TSkinCtrlModule() override;

private:
    std::unique_ptr<QTranslator> FQtTexts;
    std::unique_ptr<QTranslator> FTranslator;
};
