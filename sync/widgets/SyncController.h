#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "sync/SyncLocal.h"
#include "sync/SyncSettings.h"

class QPushButton;
class QTimer;
class QWidget;
class TLibrary;
class TPasswordStore;
class TPlaceController;
class TSyncSettingsDialog;
class TTextView;

// Sync between computers, as the reader sees it: 设置 from its button; a
// round when a book opens (that book first, moving the view to another
// computer's later place if the reader has not moved yet), when the reader
// leaves a book, every few minutes, on 立即同步 and when the reader closes.
// All network work runs on a thread of its own; errors go quietly to the
// status line, and only the question of another computer's place opens a
// box.
class TSyncController : public QObject {
    Q_OBJECT
public:
    struct TParts {
        QWidget* Window = nullptr; // owns the dialog and the question
        QPushButton* Button = nullptr;
        TLibrary* Library = nullptr;
        TPlaceController* Places = nullptr;
        TTextView* View = nullptr;
        std::function<int(int)> ToShown; // from the file's text to the text shown
        QString SettingsFile;
        QString StateFile;
        QString BookmarkFile; // Bookmark.xml where the program keeps it when empty
    };

    TSyncController(TParts parts, QObject* parent);
    // Cancels a round under way and waits for it (about a second at most).
    ~TSyncController() override;

    const TSyncSettings& Settings() const { return FSettings; }
    // The settings and password a user gave, kept and put to use.
    void Configure(const TSyncSettings& settings, const QString& password);
    // A round of everything, as soon as the one under way ends.
    void SyncNow();
    // The reader closes: one last round, waited for at most `limitMs`.
    void Finish(int limitMs = 4000);

    bool Busy() const { return FWorker.joinable(); }
    void SetInterval(int ms);
    // After a book opens, how long its record may still move the view.
    int OpenGraceMs = 3000;

signals:
    // For the status line: "同步失败：…", or empty once a round went well.
    void Notice(const QString& text);
    // Bookmark.xml took other computers' changes.
    void BookmarksChanged();
    // The view is about to move to another computer's place.
    void Jumping();
    // A round ended and its results are in.
    void Synced(const QString& error);

private:
    struct TRequest {
        std::optional<qint64> Book; // that book alone; else everything
    };
    void ShowSettings();
    void LoadPassword();
    void Request(TRequest request);
    // The round on a thread of its own; `done` runs on the window's thread.
    bool Launch(const TSyncJob& job, int timeoutMs);
    void CancelRound();
    void StartNext();
    // `number` tells a round cancelled since (its results are dropped).
    void Finished(quint64 number, const TSyncJob& job, const TSyncOutcome& outcome);
    void BookOpened();
    std::optional<qint64> ShownBook() const;
    void GoTo(qint64 book);
    // The view to another computer's place, in the file's text.
    void MoveView(int position);
    void Offer(const TSyncLocal::TOffer& offer);
    TSyncAccount Account() const;
    void SayInDialog(const QString& round);
    bool Ready() const;

    TParts FParts;
    TSyncSettings FSettings;
    std::unique_ptr<TSyncLocal> FLocal;
    TPasswordStore* FPasswords;
    bool FPasswordKnown = false;
    QTimer* FTimer;
    std::deque<TRequest> FQueue;
    std::thread FWorker;
    std::shared_ptr<std::atomic<bool>> FCancel;
    std::shared_ptr<TWebDavClient> FClient;
    quint64 FRound = 0; // the round under way, or the last
    struct TOpened {
        std::optional<qint64> Book;
        int Top = 0;
        QElapsedTimer Clock;
    } FOpened;
    std::set<std::pair<QString, qint64>> FAsked; // places offered once
    TSyncSettingsDialog* FDialog = nullptr;
    QString FDialogRound; // what 设置 last said of a round
};
