#pragma once

#include <QDialog>
#include <QLineEdit>
#include <array>
#include <functional>

class Session;

namespace Ui {
class CustomSettingsDialog;
}

// "自定义设置" (TfrmZDYset): custom captions, money decimals, automatic
// numbering and the renumbering of all residents. This platform has no
// switchable input methods, so there is no input-method choice.
class CustomSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CustomSettingsDialog(Session &session, QWidget *parent = nullptr);
    ~CustomSettingsDialog() override;

    void save(); // 确定
    void renumber(); // 重新生成户口编号

signals:
    // The numbers changed at once, whether or not the settings are saved.
    void residentsRenumbered();

private:
    Ui::CustomSettingsDialog *ui;
    Session &m_session;
    std::array<QLineEdit *, 11> m_captions {};
};

// Main window's "自定义设置"; afterRenumbered reloads the resident list.
void showCustomSettings(Session &session, QWidget *parent, const std::function<void()> &afterRenumbered = {});
