/*
 * Builds the sync settings dialog from the given settings and password, and reads the edited
 * fields back in the same TValues shape. Problem checks the address. OK (through Accept) and the
 * sync-now button both run that check first; when it fails, the message goes to the status label
 * and nothing else happens. OK closes the dialog only once the check passes, while sync-now emits
 * SyncNow with Values() and leaves the dialog open. Values starts from the settings the dialog was
 * given, so members the form does not show pass through unchanged.
 */
#include "sync/widgets/SyncSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// Every widget is parented to the dialog, so Qt deletes them with it. FGiven keeps the settings as
// given, for Values to build on.
TSyncSettingsDialog::TSyncSettingsDialog(const TValues& values, QWidget* parent)
    : QDialog(parent)
    , FGiven(values.Settings)
    , FUrl(new QLineEdit(values.Settings.Url, this))
    , FUser(new QLineEdit(values.Settings.User, this))
    , FPassword(new QLineEdit(values.Password, this))
    , FDevice(new QLineEdit(values.Settings.DeviceName, this))
    , FEnabled(new QCheckBox(QStringLiteral("在多台电脑之间同步阅读位置、书签和书架"), this))
    , FSyncNow(new QPushButton(QStringLiteral("立即同步"), this))
    , FStatus(new QLabel(this))
{
    setWindowTitle(QStringLiteral("设置"));
    FUrl->setPlaceholderText(QStringLiteral("https://example.com/remote.php/dav/files/用户名/"));
    FPassword->setEchoMode(QLineEdit::Password);
    FEnabled->setChecked(values.Settings.Enabled);
    FStatus->setWordWrap(true);

    auto* section = new QGroupBox(QStringLiteral("同步"), this);
    auto* form = new QFormLayout(section);
    form->addRow(FEnabled);
    form->addRow(QStringLiteral("WebDAV 地址："), FUrl);
    form->addRow(QStringLiteral("用户名："), FUser);
    form->addRow(QStringLiteral("密码："), FPassword);
    form->addRow(QStringLiteral("本机名称："), FDevice);
    form->addRow(FSyncNow);
    form->addRow(FStatus);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // OK goes through Accept rather than straight to accept(), so a bad address keeps the dialog
    // open. Cancel closes it without any check.
    connect(buttons, &QDialogButtonBox::accepted, this, &TSyncSettingsDialog::Accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FSyncNow, &QPushButton::clicked, this, [this] {
        if (const QString problem = Problem(); !problem.isEmpty()) {
            SetStatus(problem);
            return;
        }
        emit SyncNow(Values());
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(section);
    layout->addWidget(buttons);
    setMinimumWidth(460);
}

TSyncSettingsDialog::TValues TSyncSettingsDialog::Values() const
{
    // The password is copied as typed and is not trimmed, unlike the address and user name.
    TValues values{FGiven, FPassword->text()};
    values.Settings.Enabled = FEnabled->isChecked();
    values.Settings.Url = FUrl->text().trimmed();
    values.Settings.User = FUser->text().trimmed();
    const QString device = FDevice->text().trimmed();
    // A blank or all-space device name falls back to the given one, so a cleared field never
    // stores an empty name.
    values.Settings.DeviceName = device.isEmpty() ? FGiven.DeviceName : device;
    return values;
}

void TSyncSettingsDialog::SetStatus(const QString& text)
{
    FStatus->setText(text);
}

QString TSyncSettingsDialog::Problem() const
{
    const QString url = FUrl->text().trimmed();
    // Only a blank address with sync off passes without parsing. A blank address with sync on
    // parses to an invalid URL and gets the error, and an address typed with sync off is still
    // checked.
    if (url.isEmpty() && !FEnabled->isChecked()) {
        return {};
    }
    const QUrl parsed(url);
    // Example: a bare host name with a path but no scheme parses with neither scheme nor host, so
    // it fails; an https address with a host passes.
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https"))) {
        return QStringLiteral("同步地址要以 http:// 或 https:// 开头");
    }
    return {};
}

void TSyncSettingsDialog::Accept()
{
    if (const QString problem = Problem(); !problem.isEmpty()) {
        SetStatus(problem);
        // Focus moves to the address field because it is the only field Problem checks.
        FUrl->setFocus();
        return;
    }
    accept();
}
