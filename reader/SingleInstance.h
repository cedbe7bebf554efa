#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class QLocalServer;
class QLocalSocket;

// One window per data folder. Two programs writing the same Config.ini drop
// each other's history, so a later start on the same data folder hands its
// book to the window already running and ends; programs with other data
// folders (a second install, tests in temporary folders) never meet, as the
// meeting point is a local socket in the user's runtime folder named after
// the data folder.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // The socket's path for a data folder.
    static QString ServerName(const QString& dataFolder);

    // NoAnswer: the program running there took the book but never said
    // so; Unreachable: a program runs there but its socket takes nobody.
    enum class TStart { First, HandedOver, NoAnswer, Unreachable };
    // Hands fileName (empty: only come to the front) to the program running
    // on this data folder, or, when there is none, becomes the one later
    // starts hand over to. A socket left behind by a program that crashed
    // never stands in the way.
    TStart Start(const QString& fileName);


signals:
    // A later start handed over a book; an empty name asks only for the
    // window to come to the front.
    void FileReceived(const QString& fileName);

private:
    TStart HandOver(const QString& fileName) const;
    bool TakeWindowLock();
    void Listen();
    void KeepListening();
    void Accept();
    void Serve(QLocalSocket* socket);
    void Served(QLocalSocket* socket);
    void ReadRequest(QLocalSocket* socket);

    QString FName;
    QLocalServer* FServer = nullptr;
    // Held while this program is the window of its data folder: the kernel
    // lets it go with the process, however that ends.
    int FWindowLock = -1;
    QSet<QLocalSocket*> FServing;
    QTimer FListenCheck;
};
