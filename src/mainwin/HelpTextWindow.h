#pragma once

#include <QDialog>

namespace Ui {
class HelpTextWindow;
}

// A text of the help folder (自述文件, 最新功能) shown read-only in the
// program's own window, for a desktop without a viewer for it. Window object
// name: helpTextWindow; it goes away when closed.
class HelpTextWindow : public QDialog
{
    Q_OBJECT
public:
    // False with error when the file cannot be read.
    static bool showFile(const QString &path, const QString &title, QWidget *parent, QString *error = nullptr);

    QString text() const;

private:
    explicit HelpTextWindow(QWidget *parent = nullptr);
    ~HelpTextWindow() override;

    Ui::HelpTextWindow *ui;
};
