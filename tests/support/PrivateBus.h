#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A message bus of the test's own. It starts no services on demand: the
// desktop's service files would otherwise start, say, a second keyring
// daemon against the real home the moment a test asks for a name that the
// test's own daemon has not taken yet.
class TPrivateBus {
public:
    TPrivateBus();
    ~TPrivateBus();
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    // Empty when the bus did not start; Error() says why.
    QString Address() const { return FAddress; }
    QString Error() const { return FError; }

private:
    QTemporaryDir FDir;
    QProcess FDaemon;
    QString FAddress;
    QString FError;
};
