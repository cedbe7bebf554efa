/*
 * Starts a throwaway Apache httpd with mod_dav on a loopback port, configured entirely from files
 * written into the object's temporary folder: a password file, an httpd.conf, and the served root
 * and lock folders. The constructor builds all of these, launches apache2 in the foreground and
 * polls the port until it accepts a connection; the destructor stops the process. Url, Path and
 * MakeFolder map a name to its address on the server and to its file on disk. When run as root,
 * each folder the server writes into is handed to the nobody account.
 */
#include "tests/support/DavServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <pwd.h>
#include <stdexcept>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/LoopbackListener.h"
#include "tests/support/StopProcess.h"

namespace {

// Folder of Apache's module shared objects; each LoadModule line joins it with "mod_<name>.so".
const char* kModules = "/usr/lib/apache2/modules/";

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

// As root, httpd serves as an unprivileged user, which must own what it
// writes.
bool AsRoot()
{
    return geteuid() == 0;
}

// Only as root: chowns path to nobody's uid and gid so the unprivileged httpd can write there;
// with no nobody account the path is left as it is, without an error.
void GiveToServer(const QString& path)
{
    if (AsRoot()) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody && chown(path.toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            throw std::runtime_error("cannot give " + path.toStdString() + " to the server");
        }
    }
}

// Binds a loopback listener to learn a port the kernel considers free, then closes it at once so
// that httpd can bind the same port from its Listen line.
int FreePort()
{
    sockaddr_in address{};
    const int socket = listenOnLoopback(1, address);
    const int port = ntohs(address.sin_port);
    ::close(socket);
    return port;
}

// Readiness probe: true once something accepts a TCP connection on the loopback port, since a
// started process is not yet a listening one.
bool Answers(int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

} // namespace

TDavServer::TDavServer()
{
    if (!FDir.isValid()) {
        throw std::runtime_error("no temporary folder for the WebDAV server");
    }
    // Traversable by the server's user.
    QFile::setPermissions(FDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ExeOther | QFileDevice::ExeGroup);
    const QString root = FDir.filePath(QStringLiteral("root"));
    const QString lock = FDir.filePath(QStringLiteral("lock"));
    QDir().mkpath(root);
    QDir().mkpath(lock);
    GiveToServer(root);
    GiveToServer(lock);
    // Apache's {SHA} form: base64 of the raw SHA-1 digest of the password's UTF-8 bytes, which
    // here include non-ASCII characters.
    const QByteArray sha = QCryptographicHash::hash(Password.toUtf8(), QCryptographicHash::Sha1).toBase64();
    Write(FDir.filePath(QStringLiteral("users")), User.toUtf8() + ":{SHA}" + sha + "\n");
    FPort = FreePort();
    QByteArray conf;
    conf += "ServerRoot " + FDir.path().toUtf8() + "\n";
    conf += "Listen 127.0.0.1:" + QByteArray::number(FPort) + "\n";
    conf += "PidFile " + FDir.filePath(QStringLiteral("httpd.pid")).toUtf8() + "\n";
    conf += "ErrorLog " + FDir.filePath(QStringLiteral("error.log")).toUtf8() + "\n";
    // Exactly these eight modules are loaded: the event MPM, basic authentication against the
    // users file, and DAV on the file system; "dav_fs" becomes "LoadModule dav_fs_module
    // /usr/lib/apache2/modules/mod_dav_fs.so".
    for (const char* module : {"mpm_event", "authz_core", "authz_user", "authn_core", "authn_file", "auth_basic", "dav",
                               "dav_fs"}) {
        conf += QByteArray("LoadModule ") + module + "_module " + kModules + "mod_" + module + ".so\n";
    }
    // The same user and group that GiveToServer hands the folders to, so the server can write what
    // it serves.
    if (AsRoot()) {
        conf += "User nobody\nGroup nogroup\n";
    }
    conf += "ServerName 127.0.0.1\n";
    conf += "DocumentRoot " + root.toUtf8() + "\n";
    conf += "DavLockDB " + lock.toUtf8() + "/DavLock\n";
    conf += "FileETag INode MTime Size\n";
    // DAV and the valid-user requirement apply to the root folder and everything under it.
    conf += "<Directory " + root.toUtf8() + ">\n Dav On\n AuthType Basic\n AuthName sync\n AuthUserFile " +
            FDir.filePath(QStringLiteral("users")).toUtf8() + "\n Require valid-user\n</Directory>\n";
    Write(FDir.filePath(QStringLiteral("httpd.conf")), conf);
    // The folder that Url() names by default, made before the server starts.
    MakeFolder(QStringLiteral("dav"));
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -DFOREGROUND keeps httpd as QProcess's own child, so its state can be polled below and
    // stopped in the destructor.
    FProcess.start(QStringLiteral("/usr/sbin/apache2"),
                   {QStringLiteral("-f"), FDir.filePath(QStringLiteral("httpd.conf")), QStringLiteral("-DFOREGROUND")});
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms; if httpd exits or 10 seconds pass first, throws with the contents of
    // error.log.
    while (!Answers(FPort)) {
        if (FProcess.state() == QProcess::NotRunning || clock.elapsed() > 10'000) {
            QFile log(FDir.filePath(QStringLiteral("error.log")));
            log.open(QIODevice::ReadOnly);
            throw std::runtime_error("the WebDAV server did not start: " + log.readAll().toStdString());
        }
        QThread::msleep(20);
    }
}

TDavServer::~TDavServer()
{
    StopProcess(FProcess, 5000);
}

QString TDavServer::Url(const QString& folder) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2/").arg(FPort).arg(folder);
}

QString TDavServer::Path(const QString& name) const
{
    // Mirrors the DocumentRoot, so Path("dav/a.txt") is the file served at Url() + "a.txt".
    return FDir.filePath(QStringLiteral("root/") + name);
}

void TDavServer::MakeFolder(const QString& name) const
{
    // mkpath makes any missing parents; only the folder named is then given to the server's user.
    QDir().mkpath(Path(name));
    GiveToServer(Path(name));
}
