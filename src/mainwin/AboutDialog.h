#pragma once

#include <QDialog>

namespace Ui {
class AboutDialog;
}

// The About box: product title, version and contact text.
// Window object name: TfrmAbout.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

private:
    Ui::AboutDialog *ui;
};
