#pragma once

// The main window on the offscreen platform, with message boxes recorded
// and answered OK, in a temporary program directory of its own. Its view
// of the internet is a local server with nothing on it: the maker's site
// and every other plain-http address reach it as a proxy.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <functional>
#include <memory>

#include "platform/CodePage.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/Modal.h"
#include "reader/MainFormFM.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempAppDir.h"
#include "tests/support/WaitFor.h"
#include "view/TextView.h"

inline QString Chapter(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i) {
        text += QStringLiteral("　　第%1行，床前明月光，疑是地上霜。举头望明月，低头思故乡。\r\n").arg(i);
    }
    return text;
}

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setMessageBoxHandler([this](const platform::BoxRequest& r) {
            boxes.append(r);
            return platform::BoxResult::Ok;
        });
        form = std::make_unique<TMainForm>();
        form->show();
    }

    void TearDown() override
    {
        form.reset();
        platform::setMessageBoxHandler({});
        platform::setModalHook({});
    }

    TTextView* view() const { return form->Ui().bsSkinRichEdit1; }
    const TMainFormUi& ui() const { return form->Ui(); }

    QString WriteGbk(const QString& name, const QString& text) const
    {
        return app.write(name, platform::encodeAnsi(text));
    }

    void Drop(const QStringList& paths)
    {
        QList<QUrl> urls;
        for (const QString& p : paths) {
            urls << QUrl::fromLocalFile(p);
        }
        auto* data = new QMimeData;
        data->setUrls(urls);
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // Straight to the window's handler: QApplication only routes drops
        // that a real drag started.
        static_cast<QObject*>(form.get())->event(&drop);
        delete data;
    }

    TempAppDir app;
    LocalHttpServer site;
    ScopedHttpProxy proxy{site};
    QList<platform::BoxRequest> boxes;
    std::unique_ptr<TMainForm> form;
};

