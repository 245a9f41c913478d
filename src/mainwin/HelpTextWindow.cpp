/*
 * Shows one text file read-only in a dialog that frees itself when closed. The constructor and
 * destructor are private, so windows come only from the class's own showFile, which reads the file
 * before building anything and leaves the window to Qt once shown.
 */
#include "mainwin/HelpTextWindow.h"

#include "ui_HelpTextWindow.h"

#include <QFile>

HelpTextWindow::HelpTextWindow(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::HelpTextWindow)
{
    ui->setupUi(this);
    // showFile makes the window with new and keeps no pointer, so deleting on close is what frees
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::close);
}

HelpTextWindow::~HelpTextWindow()
{
    delete ui;
}

bool HelpTextWindow::showFile(const QString &path, const QString &title, QWidget *parent, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    auto *w = new HelpTextWindow(parent);
    w->setWindowTitle(title);
    // The bytes are decoded as UTF-8 whatever the file holds.
    w->ui->helpText->setPlainText(QString::fromUtf8(f.readAll()));
    w->show();
    w->raise();
    w->activateWindow();
    return true;
}

QString HelpTextWindow::text() const
{
    return ui->helpText->toPlainText();
}
