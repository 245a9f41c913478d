#pragma once

#include "families/FamilyStore.h"

#include <QDialog>
#include <functional>

class DataGrid;
class Session;
class QComboBox;

namespace Ui {
class FamilyEditor;
}

// The family record editor (window TfrmJiaTingEdit): adds and changes one
// family of t_JTinfo and can copy it into the family's members.
class FamilyEditor : public QDialog
{
    Q_OBJECT
public:
    // Called after members' rows changed (copy or delete), so that the resident
    // list shows them.
    using ResidentsChanged = std::function<void()>;

    // list: the family grid that opened the editor (current row, navigator,
    // reopened on the saved family).
    FamilyEditor(
        DataGrid *list, const Session &session, ResidentsChanged residentsChanged = {}, QWidget *parent = nullptr);
    ~FamilyEditor() override;

    // 0 add, 1 edit the list's current row; shows the form modally.
    int ShowEditor(int mode);
    void SetEditMode(bool edit);
    // Opened by the family picker: add only, closes after one save.
    void SetFromPicker(bool fromPicker);
    bool LoadRecord();
    void ClearRecord();
    bool save(); // "确定"

    // The number of the family saved last (empty before any save).
    QString savedCode() const { return m_savedCode; }


private:
    void fillLists();
    void navigate(int where);
    void showFamily(const Family &f);
    void setControls(const QVariantMap &values);
    QVariantMap formValues() const;
    void reloadKeepingChanges();
    void focusColumn(const QString &column);
    void pickCode(const QString &type, const QString &caption, QComboBox *combo);

    Ui::FamilyEditor *ui;
    DataGrid *m_list;
    ResidentsChanged m_residentsChanged;
    bool m_edit = false;
    bool m_fromPicker = false;
    Family m_loaded;
    QVariantMap m_loadedForm; // the controls' values right after loading
    QString m_savedCode;
};
