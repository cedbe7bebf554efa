#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real WebDAV server (Apache httpd with mod_dav) on 127.0.0.1 for as long
// as the object lives, with one user under basic authentication, serving
// a folder of its own. Throws std::runtime_error when it cannot start.
class TDavServer {
public:
    static inline const QString User = QStringLiteral("reader");
    static inline const QString Password = QStringLiteral("密码 secret");

    TDavServer();
    ~TDavServer();
    TDavServer(const TDavServer&) = delete;
    TDavServer& operator=(const TDavServer&) = delete;

    // The address of `folder` on the server, ending with '/'.
    QString Url(const QString& folder = QStringLiteral("dav")) const;
    // A file as the server holds it on disk, under the served folder.
    QString Path(const QString& name) const;
    // Makes a folder on disk under the served folder, as the server's own.
    void MakeFolder(const QString& name) const;

private:
    QTemporaryDir FDir;
    int FPort = 0;
    QProcess FProcess;
};
