#pragma once

#include "relief/ReliefStore.h"
#include "residents/ResidentPicker.h"

#include <QDialog>
#include <QHash>

class ReliefList;
class QLabel;

namespace Ui {
class ReliefEditor;
}

// The relief record editors (TfrmJZduxiangEdit, TfrmJZduxiangEdit1 … 5): one
// screen whose category group is built from the category's columns. Puts an
// existing resident into the category or changes his data in it.
class ReliefEditor : public QDialog
{
    Q_OBJECT
public:
    // list: the register whose category tab is read in edit mode, walked by
    // the navigator and reopened after a save.
    // addResident: for the resident picker's "新增户口".
    ReliefEditor(
        int category, ReliefList *list, ResidentPicker::AddResident addResident = {}, QWidget *parent = nullptr);
    ~ReliefEditor() override;

    int ShowEditor(bool edit);
    // What ShowEditor does before showing; false when the current row cannot be read.
    bool prepare(bool edit);
    void SetEditMode(bool edit);
    bool LoadRecord();
    void ClearRecord();
    // "确定"; true when the category data was stored.
    bool save();
    // "选择居民(&S)": the resident picker over residents outside the category.
    void pickResident();
    // The unemployment editor's "查看低保相关资料".
    void openSubsistence();

    int category() const { return m_category; }
    bool isEditMode() const { return m_edit; }
    qint64 residentId() const { return m_entry.id; }
    QWidget *control(const QString &name) const { return m_controls.value(name); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildCategoryGroup();
    // The resident the three texts name; -1 (after saying why) when none or the
    // clerk did not confirm one.
    qint64 residentForTexts(const QString &name, const QString &building, const QString &room);
    void showPerson(const QVariantMap &person);
    void showValues(const QVariantMap &values);
    QVariantMap formValues() const;
    void applyUnemploymentRules();
    void reloadKeepingChanges(const RowSnapshot &current);
    void navigate(int where);
    void updateNavigator();

    Ui::ReliefEditor *ui;
    int m_category;
    ReliefList *m_list;
    ResidentPicker::AddResident m_addResident;
    bool m_edit = false;
    ReliefEntry m_entry;
    QHash<QString, QWidget *> m_controls; // category controls by objectName
    QLabel *m_subsistenceLink = nullptr;
    QLabel *m_endDateLabel = nullptr;
};
