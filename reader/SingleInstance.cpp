#include "reader/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/AppPaths.h"

namespace {

constexpr int kConnectMs = 2000;
// The running window may be busy for a moment, opening a big book.
constexpr int kAnswerMs = 15000;
constexpr int kLockMs = 5000;
// A path, not a book: anything longer is not one of ours.
constexpr qint64 kMaxRequest = 64 * 1024;
const QByteArray kAnswer = "ok\n";
// A later start writes its line at once; a connection silent this long is
// not one, and would hold a descriptor for nothing.
constexpr int kRequestMs = 3000;
// Served at once, and taken by Qt before being served. The rest wait in
// the kernel's queue: a thousand connections that never speak must not
// use up the descriptors, for Qt gives up listening when it has none left.
constexpr int kMaxServed = 8;
constexpr int kMaxPending = 8;
// How soon a window that stopped listening listens again.
constexpr int kListenCheckMs = 1000;

} // namespace

TSingleInstance::TSingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent)
    , FName(ServerName(dataFolder))
{
}

TSingleInstance::~TSingleInstance()
{
    if (FWindowLock >= 0) {
        ::close(FWindowLock);
    }
}

QString TSingleInstance::ServerName(const QString& dataFolder)
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        runtime = QDir::tempPath();
    }
    const QByteArray folder = QDir::cleanPath(QDir(dataFolder).absolutePath()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24);
    return runtime + u'/' + platform::programId() + u'-' + QString::fromLatin1(hash);
}

TSingleInstance::TStart TSingleInstance::Start(const QString& fileName)
{
    // Two programs started at once must not both find nobody and both
    // listen; the lock makes looking and listening one step. A lock left
    // by a dead process is taken over.
    QLockFile lock(FName + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    const bool locked = lock.tryLock(kLockMs);
    TStart answer = HandOver(fileName);
    if (answer == TStart::First) {
        // Nobody took the line, yet a window may be alive there, its socket
        // gone: a second window on the same files would undo its saves.
        if (TakeWindowLock()) {
            Listen();
        } else {
            answer = TStart::Unreachable;
        }
    }
    if (locked) {
        lock.unlock();
    }
    return answer;
}

TSingleInstance::TStart TSingleInstance::HandOver(const QString& fileName) const
{
    QLocalSocket socket;
    socket.connectToServer(FName);
    if (!socket.waitForConnected(kConnectMs)) {
        return TStart::First;
    }
    socket.write(fileName.toUtf8() + '\n');
    QByteArray answer;
    while (socket.waitForReadyRead(kAnswerMs)) {
        answer += socket.readAll();
        if (answer.contains('\n')) {
            break;
        }
    }
    return answer == kAnswer ? TStart::HandedOver : TStart::NoAnswer;
}

bool TSingleInstance::TakeWindowLock()
{
    const QByteArray path = QFile::encodeName(FName + QStringLiteral(".window"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Nowhere to keep the lock: the socket alone decides, as it did.
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return !held;
    }
    FWindowLock = fd;
    return true;
}

void TSingleInstance::Listen()
{
    // Only the window holding the lock gets here, so a socket file there is
    // a crashed program's, or its own that Qt gave up.
    QLocalServer::removeServer(FName);
    if (!FServer) {
        FServer = new QLocalServer(this);
        FServer->setSocketOptions(QLocalServer::UserAccessOption);
        FServer->setMaxPendingConnections(kMaxPending);
        connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
        connect(&FListenCheck, &QTimer::timeout, this, &TSingleInstance::KeepListening);
        FListenCheck.start(kListenCheckMs);
    }
    if (!FServer->listen(FName)) {
        // The window works on and tries again at the next check.
        qWarning("reader: cannot listen on %s: %s", qPrintable(FName), qPrintable(FServer->errorString()));
    }
}

// Qt closes the server, socket file and all, when an accept fails, and a
// tidy-up of the runtime folder may take the file away: either way later
// starts would find nobody.
void TSingleInstance::KeepListening()
{
    if (FServer->isListening() && QFileInfo::exists(FName)) {
        return;
    }
    FServer->close();
    Listen();
}

void TSingleInstance::Accept()
{
    while (FServing.size() < kMaxServed) {
        QLocalSocket* socket = FServer->nextPendingConnection();
        if (!socket) {
            return;
        }
        Serve(socket);
    }
}

void TSingleInstance::Serve(QLocalSocket* socket)
{
    FServing.insert(socket);
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Served(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
    QTimer::singleShot(kRequestMs, socket, [this, socket] {
        socket->abort();
        Served(socket);
    });
    ReadRequest(socket);
}

// Once per connection, however it ended; its place goes to the next.
void TSingleInstance::Served(QLocalSocket* socket)
{
    if (!FServing.remove(socket)) {
        return;
    }
    socket->disconnect(this);
    socket->deleteLater();
    Accept();
}

void TSingleInstance::ReadRequest(QLocalSocket* socket)
{
    if (!FServing.contains(socket)) {
        return;
    }
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequest) {
            socket->abort();
            Served(socket);
        }
        return;
    }
    QByteArray line = socket->readLine(kMaxRequest);
    line.chop(1);
    socket->write(kAnswer);
    socket->flush();
    socket->disconnectFromServer();
    // Queued: opening the book may show a box, and the socket must not be
    // freed by its event loop while its own signal is still running.
    QMetaObject::invokeMethod(
        this, [this, name = QString::fromUtf8(line)] { emit FileReceived(name); }, Qt::QueuedConnection);
}
