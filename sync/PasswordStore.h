#pragma once

#include <QObject>
#include <QString>

// The sync password in the desktop's keyring (the Secret Service). Where
// no keyring answers, it is kept in memory only, until the reader closes,
// and Kept() says so.
class TPasswordStore : public QObject {
    Q_OBJECT
public:
    explicit TPasswordStore(const QString& service, QObject* parent = nullptr);

    // Asks the keyring for the password of `user`; Loaded follows.
    void Load(const QString& user);
    // Into the keyring, or into memory when it does not answer; Saved
    // follows.
    void Save(const QString& user, const QString& password);

    const QString& Password() const { return FPassword; }
    // False while the password lives only in memory.
    bool Kept() const { return FKept; }

signals:
    void Loaded();
    void Saved();

private:
    QString FService;
    QString FPassword;
    bool FKept = true;
};
