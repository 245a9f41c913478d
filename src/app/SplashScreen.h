#pragma once

#include <QWidget>

namespace Ui {
class SplashScreen;
}

// The start-up splash (window object name TfrmSplash).
class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);
    ~SplashScreen() override;
    void setStatus(const QString &text); // sets Label1 and paints at once
    QString status() const;

private:
    Ui::SplashScreen *ui;
};
