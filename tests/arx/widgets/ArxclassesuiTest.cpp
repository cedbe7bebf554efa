#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <memory>

#include "arx/widgets/Arxclassesui.h"

namespace {

TEST(DelayShowForm, ShowsTheFormAndDestroysItNoSoonerThanAsked)
{
    auto* form = new QWidget; // owned by delay from here on
    QPointer<QWidget> watch(form);
    arx::TDelayShowForm delay(form);
    EXPECT_FALSE(form->isVisible());

    QElapsedTimer clock;
    clock.start();
    delay.Show();
    EXPECT_TRUE(form->isVisible());
    QThread::msleep(100);
    delay.Free(400);
    // The tick counts whole milliseconds, so 400 ticks may pass a fraction
    // of a millisecond early by this clock.
    EXPECT_GE(clock.elapsed(), 399);
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(delay.Form.isNull());

    // Nothing left to destroy; the wait is already over.
    clock.restart();
    delay.Free(0);
    EXPECT_LT(clock.elapsed(), 400);
}

TEST(DelayShowForm, AFormGoneAlreadyIsNotDestroyedTwice)
{
    auto owner = std::make_unique<QWidget>();
    arx::TDelayShowForm delay(new QWidget(owner.get()));
    QPointer<QWidget> watch(delay.Form);
    owner.reset();
    EXPECT_TRUE(watch.isNull());
    delay.Free(0);
}

TEST(DelayShowForm, TheDestructorDestroysAFormStillHeld)
{
    QPointer<QWidget> watch;
    {
        arx::TDelayShowForm delay(new QWidget);
        watch = delay.Form;
        delay.Show();
    }
    EXPECT_TRUE(watch.isNull());
}

} // namespace
