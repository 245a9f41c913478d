/*
 * Shows a frameless splash window centred on the primary screen's available area, whose status
 * line can be updated during start-up.
 */
#include "app/SplashScreen.h"

#include "ui_SplashScreen.h"

#include <QApplication>
#include <QScreen>

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , ui(new Ui::SplashScreen)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

SplashScreen::~SplashScreen()
{
    delete ui;
}

void SplashScreen::setStatus(const QString &text)
{
    ui->Label1->setText(text);
    ui->Label1->repaint();
    // The label is repainted, and pending events run with user input left out, so the text shows
    // at once without clicks reaching the windows.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString SplashScreen::status() const
{
    return ui->Label1->text();
}
