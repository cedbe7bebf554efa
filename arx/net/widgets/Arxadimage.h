#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

class QTimer;
class TArxAdImageDates;

// The advertisement banner: loads the maker's advertisements on a worker
// thread, stays hidden until the first picture can be shown, then shows one
// picture after another; a click opens the shown advertisement's page.
class TArxAdImage : public QWidget {
    Q_OBJECT
public:
    explicit TArxAdImage(QWidget* owner = nullptr);
    // Never waits for a load: a load still running is cancelled and ends
    // on its own, touching nothing of this control.
    ~TArxAdImage() override;

    int GetAdInterval() const { return FAdInterval; }
    void SetAdInterval(int Value);
    QString AdUrl() const { return FAdUrl; }
    void SetAdUrl(const QString& Value);
    // Load on a worker thread; otherwise Execute returns when all is loaded.
    bool MultThread = true;
    // A picture larger than the banner is scaled down keeping its aspect;
    // a smaller one is drawn at its own size. Otherwise pictures stretch.
    bool Proportional = true;

    // Starts loading (unless a load is running) and the rotation.
    void Execute();

    // What the banner is doing, for its owner and for tests.
    bool Loading() const;
    bool Loaded() const;
    int Position() const { return FPosition; }
    const QImage& Picture() const { return FPicture; }
    // The advertisements being shown; null before the first load succeeded.
    const TArxAdImageDates* Dates() const;

protected:
    virtual void Click();
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct TLoad;
    static void AdThread(TLoad& Load);
    void AdTimerTimer();
    void AdoptFinishedLoad();

    QTimer* FAdTimer;
    int FAdInterval = 10000;
    int FFirstDelay = 1000;
    QString FAdUrl;
    qint16 FPosition = -1;
    bool FFirstShow = true;
    bool FPressed = false;
    QImage FPicture;
    // The newest load, and the one whose list the rotation reads. A reload
    // builds a list of its own and replaces the shown one only once it has
    // finished with entries, so the worker never changes what is read here.
    std::shared_ptr<TLoad> FLoad;
    std::shared_ptr<TLoad> FShown;
};
