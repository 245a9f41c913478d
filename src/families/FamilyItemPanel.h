#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;
class QTreeWidget;

// The item list beside the family grids: a type (户籍状况, 经济状况, 住所类型)
// and its names under "全部"; choosing a name narrows the families to it.
class FamilyItemPanel : public QWidget
{
    Q_OBJECT
public:
    explicit FamilyItemPanel(QWidget *parent = nullptr);

    // Refills the names of the chosen type, "全部" selected; emits nothing.
    void fill();
    int itemType() const;
    // The chosen name; empty for "全部".
    QString itemName() const;

    QComboBox *typeBox() const { return m_type; }
    QTreeWidget *list() const { return m_list; }

signals:
    void itemChosen();
    void typeChosen();
    void refreshClicked();

private:
    QComboBox *m_type;
    QTreeWidget *m_list;
    QPushButton *m_refresh;
    bool m_filling = false;
};
