/*
 * Checks the about box. The first test compares each label's text and top-left corner with the
 * product constants, and requires the close button to be the only focusable child. The second test
 * captures shell opens, then sends enter and leave events to the two link labels and clicks each
 * one. It then closes the form with its button.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/widgets/LinkLabel.h"
#include "platform/widgets/Shell.h"
#include "reader/AboutFormFM.h"
#include "reader/ProductConstants.h"
#include "tests/support/MouseClick.h"
#include "tests/support/QtPrinters.h"

namespace {

TEST(AboutForm, ShowsTheProductConstantsAtTheirPlaces)
{
    QWidget owner;
    // The owner is declared first, so it is destroyed after the form.
    TAboutForm about(&owner);
    EXPECT_EQ(about.windowTitle(), "关于");
    EXPECT_EQ(about.size(), QSize(309, 230));
    // Equal minimum and maximum sizes mean the form cannot be resized.
    EXPECT_EQ(about.minimumSize(), about.maximumSize()) << "fixed";
    EXPECT_FALSE(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(about.windowFlags() & Qt::WindowCloseButtonHint);

    const struct {
        QLabel* label;
        QString text;
        int top;
    } labels[] = {
        {about.lblName, "墨舟文本阅读器：V2.3.0", 16},
        {about.lblLicense, "授权方式：GNU GPL 第 3 版或更高版本", 64},
        {about.lblUpdateDate, "更新日期：2011-06-18", 96},
        {about.lblSite, "官方网站：" + SiteUrl, 120},
        {about.lblMail, "电子邮箱：" + MailAddress, 144},
        {about.lblGoSite, "访问官方网站", 176},
        {about.lblGoMail, "发送电子邮件", 200},
    };
    for (const auto& l : labels) {
        EXPECT_EQ(l.label->text(), l.text);
        EXPECT_EQ(l.label->pos(), QPoint(16, l.top)) << l.text.toStdString();
    }
    EXPECT_FALSE(about.lblCopyright->text().isEmpty());
    // The licence label's right edge must lie inside the form, so the line is not cut off.
    EXPECT_LE(about.lblLicense->geometry().right(), about.width()) << "the licence is read whole";
    EXPECT_EQ(about.btnClose->text(), "关闭");
    EXPECT_EQ(about.btnClose->geometry(), QRect(208, 184, 75, 25));
    // Each child except the close button must have NoFocus, so Tab reaches only the button.
    for (QWidget* child : about.findChildren<QWidget*>()) {
        EXPECT_EQ(child->focusPolicy() != Qt::NoFocus, child == about.btnClose) << child->metaObject()->className();
    }
}

TEST(AboutForm, TheLinksLookLikeLinksAndOpenTheSiteAndANewMail)
{
    QStringList opened;
    platform::setShellOpenHandler([&](const QString& target) { opened << target; });
    TAboutForm about(nullptr);
    about.show();
    for (TLinkLabel* link : {about.lblGoSite, about.lblGoMail}) {
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(link->font().family(), about.lblName->font().family()) << "only the underline is its own";
        // The events are sent directly, so no real mouse is needed. Entering turns the text blue,
        // and leaving restores the form's own text colour.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(link, &enter);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), about.palette().color(QPalette::WindowText));
        LeftClick(link);
    }
    // The site link opens SiteUrl, and the mail link opens a mailto: address built from
    // MailAddress.
    EXPECT_EQ(opened, QStringList({SiteUrl, "mailto:" + MailAddress}));
    // Cleared here so the handler, which captures the local list, cannot outlive it.
    platform::setShellOpenHandler({});

    about.btnClose->click();
    EXPECT_FALSE(about.isVisible());
}

} // namespace
