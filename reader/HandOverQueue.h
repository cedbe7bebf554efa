#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// Books handed over by later starts, delivered one burst at a time. A file
// manager's "open with" on many books starts as many programs at once, and
// each book opened on arrival would show its box inside the box of the one
// before, until the stack runs out. Names that arrive close together, or
// while a box or modal dialog is open, gather here; once the window is free
// the last book there is to open is opened, and the names that hold no book
// are told in one box.
class THandOverQueue : public QObject {
    Q_OBJECT
public:
    // The most names the box lists; it counts the rest.
    static constexpr int MaxListed = 10;

    explicit THandOverQueue(QObject* parent = nullptr);

    // A name a later start handed over; empty asks only for the window.
    void Add(const QString& name);
    bool Waiting() const { return FWaiting; }

signals:
    // The burst's last book that is there; empty when it has none, and the
    // window only comes to the front.
    void OpenRequested(const QString& name);
    // The burst's names that hold no book, a line each, for one box.
    void Refused(const QString& text);

private:
    void Deliver();
    void Clear();

    bool FWaiting = false;
    QString FLastBook;
    QStringList FRefused;
    int FMoreRefused = 0;
    QElapsedTimer FSinceFirst;
    QTimer FTimer;
};
