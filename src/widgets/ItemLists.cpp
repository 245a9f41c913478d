/*
 * Fills combo boxes and the household-type tree from single-column queries through
 * DataModule::QueryColumn, and selects a combo item by its text.
 */
#include "widgets/ItemLists.h"

#include "data/DataModule.h"
#include "widgets/Messages.h"

#include <QComboBox>
#include <QTreeWidget>

namespace ItemLists {

void FillItems(const QString &sql, QComboBox *combo, const QVariant &params)
{
    const DbResult<QStringList> values = DataModule::QueryColumn(sql, params);
    if (!values) {
        ShowMess(values.message(), MessError);
        return;
    }
    // The leading empty item lets the field be left blank; blank values from the query are
    // dropped.
    QStringList items { QString() };
    for (const QString &v : values.value())
        if (!v.trimmed().isEmpty())
            items << v;
    combo->clear();
    combo->addItems(items);
}

void SelectItemText(const QString &text, QComboBox *combo)
{
    const QString wanted = text.trimmed().toLower();
    int selected = -1;
    // There is no break, so with duplicate items the last match wins.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).trimmed().toLower() == wanted)
            selected = i;
    if (selected >= 0)
        combo->setCurrentIndex(selected);
    // Index 0 is the empty item, so a blank text also takes this path. A text with no match sets
    // the index to -1, then writes the text into the now editable box.
    if (selected <= 0) {
        // a stored value missing from the list still shows
        combo->setEditable(true);
        combo->setCurrentIndex(selected);
        combo->setEditText(text);
    }
}

DbStatus FillTypeTree(QTreeWidget *tree)
{
    const DbResult<QStringList> names
        = DataModule::QueryColumn(QStringLiteral("select F_name from T_code where F_type = 'hktype' order by F_ID"));
    if (!names)
        return names.fault();
    // An empty result counts as success and does not clear the tree, which keeps its earlier
    // items.
    if (names.value().isEmpty())
        return {};
    tree->clear();
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList { QStringLiteral("全部") }));
    for (const QString &n : names.value())
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList { n }));
    return {};
}

} // namespace ItemLists
