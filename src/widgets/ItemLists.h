#pragma once

#include "data/DbResult.h"

#include <QString>
#include <QVariant>

class QComboBox;
class QTreeWidget;

// Filling the register's drop-downs and type trees from statements.
namespace ItemLists {

// An empty item first, then the first column of every row whose value, trimmed,
// is not empty (added as it is). A statement that fails leaves the items as they
// were and tells the operator why.
void FillItems(const QString &sql, QComboBox *combo, const QVariant &params = {});
// Selects the last item equal to text (trimmed, letter case ignored); a text no
// item holds still shows, in an editable drop-down.
void SelectItemText(const QString &text, QComboBox *combo);
// "全部" and then every household type; a register without types leaves the
// tree as it is. The caller shows the fault.
DbStatus FillTypeTree(QTreeWidget *tree);

} // namespace ItemLists
