#pragma once

#include "relief/ReliefStatsStore.h"

#include <QDialog>
#include <QHash>

class DataGrid;
class DateEditCheck;
class QCheckBox;
class QComboBox;
class QLabel;
class SqlRowModel;

namespace Ui {
class ReliefStatistics;
}

// The relief statistics (window TfrmJZdetailTJ): each relief category's subjects on
// its own tab with its own filter panel. Nothing on it writes to the database.
class ReliefStatistics : public QDialog
{
    Q_OBJECT
public:
    explicit ReliefStatistics(QWidget *parent = nullptr);
    ~ReliefStatistics() override;

    static void Open(QWidget *parent);

    int activeCategory() const;
    void setActiveCategory(int category);
    ReliefStatsStore::Filter filter(int category) const;

    void query(); // 查询, on the active tab
    void move(int where); // 0 first, 1 prior, 2 next, 3 last
    void printList();
    void designList();
    void exportList();
    void saveLayout();
    void resetLayout(); // the tab's stored layout rebuilt from its current columns

    DataGrid *grid(int category) const;
    SqlRowModel *rows(int category) const;
    QWidget *filterControl(const QString &name) const { return m_controls.value(name); }
    DateEditCheck *dateBound(const QString &name) const;
    QString countText() const;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildFilterPanel(int category);
    void setNav(bool firstPrior, bool nextLast);

    Ui::ReliefStatistics *ui;
    QList<DataGrid *> m_grids;
    QList<SqlRowModel *> m_rows;
    QList<QCheckBox *> m_cancelled;
    QHash<QString, QWidget *> m_controls;
    QHash<QComboBox *, QString> m_codeTypes; // filled on focus
    QList<QLabel *> m_panels;
};
