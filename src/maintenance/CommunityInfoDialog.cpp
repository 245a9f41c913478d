/*
 * Shows and edits the community office's row of SysInfo through CommunityInfoStore, which does all
 * the database work; the dialog only copies values between its nine inputs and an Info. The
 * constructor loads the stored values, and the buttons clear the inputs, reload, save or close. A
 * double-click on the home page or e-mail field reaches eventFilter, which builds an address and
 * hands it to the opener. The opener is the desktop's unless a replacement was set.
 */
#include "maintenance/CommunityInfoDialog.h"

#include "ui_CommunityInfoDialog.h"

#include "data/DbError.h"
#include "widgets/FormPos.h"
#include "widgets/Messages.h"
#include "widgets/EnterMovesFocus.h"

#include <QDesktopServices>
#include <QUrl>
#include <utility>

namespace {

// The replaceable opener is a function-local static, so one exists for the process and every
// dialog shares it; it stays empty until setUrlOpener stores one.
CommunityInfoDialog::UrlOpener &urlOpener()
{
    static CommunityInfoDialog::UrlOpener opener;
    return opener;
}

} // namespace

CommunityInfoDialog::UrlOpener CommunityInfoDialog::setUrlOpener(UrlOpener opener)
{
    // std::exchange stores the new opener and returns the previous one, so a caller can put it
    // back afterwards.
    return std::exchange(urlOpener(), std::move(opener));
}

CommunityInfoDialog::CommunityInfoDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CommunityInfoDialog)
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickPushButtons | EnterMovesFocus::AnyModifier);
    ui->pages->setCurrentIndex(0);
    // This dialog's eventFilter watches both fields and turns a double-click on either into
    // opening its address.
    ui->edtHomepage->installEventFilter(this);
    ui->edtEmail->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &CommunityInfoDialog::clearInputs);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &CommunityInfoDialog::reload);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &CommunityInfoDialog::save);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    // The stored row is loaded at once; if that fails, the inputs stay empty and an error is
    // shown.
    reload();
}

CommunityInfoDialog::~CommunityInfoDialog()
{
    delete ui;
}

CommunityInfoStore::Info CommunityInfoDialog::inputs() const
{
    // The brace order must match the field order of CommunityInfoStore::Info: code, name, manager,
    // phone, handPhone, homepage, email, enroler, mem.
    return { ui->edtCode->text(), ui->edtName->text(), ui->edtManager->text(), ui->edtPhone->text(),
        ui->edtMovePhone->text(), ui->edtHomepage->text(), ui->edtEmail->text(), ui->edtEnroler->text(),
        ui->Mem->toPlainText() };
}

void CommunityInfoDialog::showInfo(const CommunityInfoStore::Info &info)
{
    ui->edtCode->setText(info.code);
    ui->edtName->setText(info.name);
    ui->edtManager->setText(info.manager);
    ui->edtPhone->setText(info.phone);
    ui->edtMovePhone->setText(info.handPhone);
    ui->edtHomepage->setText(info.homepage);
    ui->edtEmail->setText(info.email);
    ui->edtEnroler->setText(info.enroler);
    ui->Mem->setPlainText(info.mem);
}

void CommunityInfoDialog::clearInputs()
{
    // An empty Info puts empty text into every input; nothing is stored until save runs.
    showInfo({});
}

void CommunityInfoDialog::reload()
{
    CommunityInfoStore::Info info;
    QSqlError error;
    // After a failed load, the inputs keep what they showed before.
    if (!CommunityInfoStore::load(&info, &error)) {
        ShowMess(DbError::message(error, QStringLiteral("打开操作失败，请检查数据连接... ")), MessError);
        return;
    }
    showInfo(info);
}

void CommunityInfoDialog::save()
{
    QSqlError error;
    // Values are sent as typed; the store trims them before writing, but the inputs keep the
    // untrimmed text.
    if (!CommunityInfoStore::save(inputs(), &error)) {
        ShowMess(DbError::message(error, QStringLiteral("操作失败，请检查数据连接... ")), MessError);
        return;
    }
    ShowMess(QStringLiteral("当前信息更改成功！"), MessInfo);
}

void CommunityInfoDialog::open(const QUrl &url)
{
    const UrlOpener &opener = urlOpener();
    // A replacement opener takes precedence over QDesktopServices; with either one, a false result
    // shows a message that names the address.
    const bool opened = opener ? opener(url) : QDesktopServices::openUrl(url);
    if (!opened)
        ShowMess(QStringLiteral("没有可以打开 %1 的程序。").arg(url.toDisplayString()), MessInfo);
}

void CommunityInfoDialog::openHomepage()
{
    // A blank field gives an empty url, so nothing opens and no message is shown.
    const QUrl url = CommunityInfoStore::homepageUrl(ui->edtHomepage->text());
    if (!url.isEmpty())
        open(url);
}

void CommunityInfoDialog::openMail()
{
    // Text that is not a mail address gives an empty url, so nothing opens and no message is
    // shown.
    const QUrl url = CommunityInfoStore::mailUrl(ui->edtEmail->text());
    if (!url.isEmpty())
        open(url);
}

bool CommunityInfoDialog::eventFilter(QObject *watched, QEvent *e)
{
    // Only double-clicks on the two watched fields are consumed; every other event goes on to the
    // base filter.
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (watched == ui->edtHomepage) {
            openHomepage();
            return true;
        }
        if (watched == ui->edtEmail) {
            openMail();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void showCommunityInfo(QWidget *parent)
{
    CommunityInfoDialog dlg(parent);
    DispFormPos(&dlg, 1);
    dlg.exec();
}
