#pragma once

#include "auth/OperatorStore.h"

#include <QDialog>

namespace Ui {
class OperatorEditor;
}

// "操作员": name, password, description, marks and granted permissions of one
// operator, saved together. A stored password is never shown: in edit mode
// the password boxes start empty and, left empty, keep it.
// Window object name: TFrmLimitGl.
class OperatorEditor : public QDialog
{
    Q_OBJECT
public:
    enum Mode { NewMode = 0, EditMode = 1 };

    OperatorEditor(Mode mode, qint64 operatorId = 0, QWidget *parent = nullptr);
    ~OperatorEditor() override;

    Mode mode() const { return m_mode; }
    // 保存: a new operator leaves the editor empty for the next one; an edited
    // one closes it.
    bool save();
    void setAllTicked(bool ticked); // 全选 / 清除

signals:
    void saved(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearEditor();
    bool loadOperator();
    OperatorInput formInput() const;
    void reloadKeepingChanges();
    void refillNames();
    void layoutPermissions();

    Ui::OperatorEditor *ui;
    Mode m_mode;
    qint64 m_id;
    OperatorInput m_loaded; // the operator as loaded, with what the form showed of him
};
