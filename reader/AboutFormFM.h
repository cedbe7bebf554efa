#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TLinkLabel;

// The "关于" box: product, version, copyright, licence, release date, the
// maker's site and mail address, and links to both.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner);

    QLabel* lblName;
    QLabel* lblCopyright;
    QLabel* lblLicense;
    QLabel* lblUpdateDate;
    QLabel* lblSite;
    QLabel* lblMail;
    TLinkLabel* lblGoSite;
    TLinkLabel* lblGoMail;
    QPushButton* btnClose;

private:
    void btnCloseClick();
};
