#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "platform/HttpClient.h"

// Where the reader syncs and as whom.
struct TSyncAccount {
    QString Url; // a WebDAV folder, http or https
    QString User;
    QString Password;
};

// A file on the server and the version it is at.
struct TDavFile {
    QByteArray Body;
    QByteArray ETag;
};

// The files a PROPFIND answer lists, by name, with their ETags; folders
// are left out. Throws TSyncError when the answer is not a listing.
std::map<QString, QByteArray> DavListing(const QByteArray& body);

// The few WebDAV requests sync needs, blocking, on one thread. Names are
// relative to the account's folder, with '/' between folders. Every
// failure throws TSyncError with the reason in the reader's words.
class TWebDavClient {
public:
    explicit TWebDavClient(TSyncAccount account);
    ~TWebDavClient();

    // Each request ends within this, however the server behaves.
    void SetTimeouts(int connectMs, int totalMs);
    // From any thread: the request under way ends soon.
    void Cancel();

    // Nothing when there is no such file.
    std::optional<TDavFile> Get(const QString& name);
    // Writes the file only if it is still at `version` (an ETag), or, with
    // an empty version, only if there is none yet. False when another
    // writer came first. The new ETag when the server tells it.
    struct TPutResult {
        bool Written = false;
        QByteArray ETag;
    };
    TPutResult Put(const QString& name, const QByteArray& body, const QByteArray& version);
    // Writes whatever is there: for files only this computer writes.
    void Replace(const QString& name, const QByteArray& body);
    // The files directly in a folder with their ETags; nothing when the
    // folder does not exist.
    std::optional<std::map<QString, QByteArray>> List(const QString& folder);
    // Creates the folder; one that exists is fine.
    void MakeFolder(const QString& folder);

private:
    THttpReply Send(const QByteArray& method, const QString& name, const QByteArray& body = {},
                    QList<QByteArray> headers = {});
    QString Address(const QString& name) const;

    TSyncAccount FAccount;
    std::unique_ptr<THttpClient> FHttp;
};
