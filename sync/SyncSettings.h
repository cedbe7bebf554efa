#pragma once

#include <QString>

// Where and whether the reader syncs, kept in a file of ours beside the
// other settings. The password is not here: it lives in the keyring.
struct TSyncSettings {
    bool Enabled = false;
    QString Url;
    QString User;
    QString DeviceName; // how other computers name this one
    QString DeviceId;   // made once, never shown

    bool operator==(const TSyncSettings&) const = default;
    bool Ready() const { return Enabled && !Url.trimmed().isEmpty(); }

    // A file that cannot be read gives the defaults; a missing device id or
    // name is made (the name is the host's).
    static TSyncSettings Load(const QString& fileName);
    // Throws std::runtime_error naming the file when it cannot be written.
    void Save(const QString& fileName) const;
};
