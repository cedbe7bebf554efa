/*
 * Builds the fixed-size about dialog in its constructor: each label is created, placed at a fixed
 * left margin and its own vertical offset, and sized to its text, while two link labels open the
 * site and the mail address on the desktop.
 */
#include "reader/AboutFormFM.h"

#include <QLabel>
#include <QPushButton>

#include "arx/widgets/Arxbaseui.h"
#include "platform/widgets/LinkLabel.h"
#include "reader/ProductConstants.h"

namespace {

constexpr int kClientWidth = 309;
constexpr int kClientHeight = 230;
constexpr int kLeft = 16;

// Place moves a label to kLeft and the given top, fits it to its text, and returns it so the call
// can initialise a member in the constructor's initialiser list.
template <class TLabel>
TLabel* Place(TLabel* label, int top)
{
    label->move(kLeft, top);
    label->adjustSize();
    return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget* owner)
    : QDialog(owner)
    , lblName(Place(new QLabel(QStringLiteral("墨舟文本阅读器：") + VersionText, this), 16))
    , lblCopyright(Place(new QLabel(CopyrightText, this), 40))
    , lblLicense(Place(new QLabel(QStringLiteral("授权方式：") + LicenseText, this), 64))
    , lblUpdateDate(Place(new QLabel(QStringLiteral("更新日期：") + ReleaseDate, this), 96))
    , lblSite(Place(new QLabel(QStringLiteral("官方网站：") + SiteUrl, this), 120))
    , lblMail(Place(new QLabel(QStringLiteral("电子邮箱：") + MailAddress, this), 144))
    , lblGoSite(Place(new TLinkLabel(QStringLiteral("访问官方网站"), this), 176))
    , lblGoMail(Place(new TLinkLabel(QStringLiteral("发送电子邮件"), this), 200))
    , btnClose(new QPushButton(QStringLiteral("关闭"), this))
{
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    QFont face(QStringLiteral("宋体"));
    face.setPixelSize(14);
    setFont(face);
    // The dialog font is set after Place sized the labels, so every label is fitted again to the
    // new font here.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->adjustSize();
        label->setFocusPolicy(Qt::NoFocus);
    }
    btnClose->setGeometry(208, 184, 75, 25);
    btnClose->setDefault(true);
    btnClose->setFocus();
    connect(btnClose, &QPushButton::clicked, this, &TAboutForm::btnCloseClick);
    connect(lblGoSite, &TLinkLabel::clicked, this, [] { arx::ShellOpen(SiteUrl); });
    connect(lblGoMail, &TLinkLabel::clicked, this, [] { arx::ShellOpen(MailtoUrl); });
}

void TAboutForm::btnCloseClick()
{
    close();
}
