#pragma once

#include <QDialog>

namespace Ui {
class TitleNameDialog;
}

// "请输入要增加的标题名称": asks for one name that is not empty.
// Window object name: TDLGaddText.
class TitleNameDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TitleNameDialog(QWidget *parent = nullptr);
    ~TitleNameDialog() override;

    // Longest name accepted, in characters; 0 for no limit.
    void setMaxChars(int chars) { m_maxChars = chars; }
    QString name() const; // as typed

    // True and the name on "确定", false on "关闭".
    static bool ask(QWidget *parent, QString *name, int maxChars = 0);

    void accept() override;

private:
    Ui::TitleNameDialog *ui;
    int m_maxChars = 0;
};
