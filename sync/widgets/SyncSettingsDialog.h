#pragma once

#include <QDialog>

#include "sync/SyncSettings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// 设置, with its one section so far: 同步. The address, user and password
// of a WebDAV folder, how other computers name this one, the switch, and
// 立即同步 with the last result under it.
class TSyncSettingsDialog : public QDialog {
    Q_OBJECT
public:
    struct TValues {
        TSyncSettings Settings;
        QString Password;
    };

    TSyncSettingsDialog(const TValues& values, QWidget* parent);

    // The fields as they stand; the device id is kept as it was given.
    TValues Values() const;
    // The line under the fields: the last sync, or the keyring's state.
    void SetStatus(const QString& text);

    QLineEdit* UrlEdit() const { return FUrl; }
    QLineEdit* UserEdit() const { return FUser; }
    QLineEdit* PasswordEdit() const { return FPassword; }
    QLineEdit* DeviceEdit() const { return FDevice; }
    QCheckBox* EnabledBox() const { return FEnabled; }
    QPushButton* SyncNowButton() const { return FSyncNow; }
    QLabel* StatusLabel() const { return FStatus; }

signals:
    // 立即同步, with the fields as they stand (already checked).
    void SyncNow(const TValues& values);

private:
    // An error for the status line, or nothing when the fields will do.
    QString Problem() const;
    void Accept();

    TSyncSettings FGiven;
    QLineEdit* FUrl;
    QLineEdit* FUser;
    QLineEdit* FPassword;
    QLineEdit* FDevice;
    QCheckBox* FEnabled;
    QPushButton* FSyncNow;
    QLabel* FStatus;
};
