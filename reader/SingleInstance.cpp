#include "reader/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include "platform/AppPaths.h"

namespace {

constexpr int kConnectMs = 2000;
// The running window may be busy for a moment, opening a big book.
constexpr int kAnswerMs = 15000;
constexpr int kLockMs = 5000;
// A path, not a book: anything longer is not one of ours.
constexpr qint64 kMaxRequest = 64 * 1024;
const QByteArray kAnswer = "ok\n";

} // namespace

TSingleInstance::TSingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent)
    , FName(ServerName(dataFolder))
{
}

TSingleInstance::~TSingleInstance() = default;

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
    const TStart answer = HandOver(fileName);
    if (answer == TStart::First) {
        Listen();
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

void TSingleInstance::Listen()
{
    // Nobody answered, so a socket file there is a crashed program's.
    QLocalServer::removeServer(FName);
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
    if (!FServer->listen(FName)) {
        // The window works on; later starts just open windows of their own.
        qWarning("reader: cannot listen on %s: %s", qPrintable(FName), qPrintable(FServer->errorString()));
    }
}

void TSingleInstance::Accept()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
        ReadRequest(socket);
    }
}

void TSingleInstance::ReadRequest(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequest) {
            socket->abort();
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
