#pragma once

#include "stats/StatsStore.h"

#include <QDialog>
#include <QHash>

class DateEditCheck;
class QButtonGroup;
class QComboBox;
class QLabel;
class QWidget;
class Session;
class SqlRowModel;

namespace Ui {
class StatsListDialog;
}

// One statistics list (TfrmSQdetailTJ, TfrmXZdetailTJ … TfrmTXLdetailTJ): the
// filter panel its list description asks for, the toolbar, the read-only grid
// and the record count. Nothing on it writes to the database.
class StatsListDialog : public QDialog
{
    Q_OBJECT
public:
    StatsListDialog(StatsStore::List list, const Session &session, QWidget *parent = nullptr);
    ~StatsListDialog() override;

    const StatsStore::ListDefinition &definition() const { return m_definition; }
    SqlRowModel *rows() const { return m_rows; }
    // The filter panel's values as the statement reads them.
    StatsStore::Filter filter() const;

    void query(); // 查询
    void moveFirst();
    void movePrior();
    void moveNext();
    void moveLast();
    void printList(); // 打印
    void designList(); // 设置
    void exportList(); // 导出

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFilterPanel();
    QWidget *addRadioGroup(const QString &objectName, const QString &title, const QStringList &items, int checked);
    void fillCodes(QComboBox *combo, const QString &codeType);
    void setNav(bool firstPrior, bool nextLast);
    void showCount();
    void showPopup(const QPoint &at);

    StatsStore::ListDefinition m_definition;
    Ui::StatsListDialog *ui;
    SqlRowModel *m_rows;
    QHash<QString, QWidget *> m_filterWidgets;
    QHash<QString, QButtonGroup *> m_radioGroups;
    QHash<QComboBox *, QString> m_focusFilled; // combo -> code type
    QButtonGroup *m_yearGroup = nullptr;
    QWidget *m_datePanel = nullptr;
    DateEditCheck *m_from = nullptr;
    DateEditCheck *m_to = nullptr;
    class QCheckBox *m_stopped = nullptr;
    QList<QLabel *> m_panels;
};

// Opens the list from the main window's statistics menu, modal.
void showStatsList(StatsStore::List list, const Session &session, QWidget *parent);
