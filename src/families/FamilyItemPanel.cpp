/*
 * Shows a combo of item types over a two-column list of that type's names and a refresh button.
 * Choosing a type or a list entry emits typeChosen or itemChosen, except while fill rebuilds the
 * list, when m_filling suppresses both. fill puts "全部" numbered 0 on top and the names numbered
 * from 1, then selects "全部" and titles the name column after the type. itemName reads "全部" or no
 * selection as empty, so it narrows nothing.
 */
#include "families/FamilyItemPanel.h"

#include "families/FamilyStore.h"
#include "widgets/FaultMessage.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

FamilyItemPanel::FamilyItemPanel(QWidget *parent)
    : QWidget(parent)
    , m_type(new QComboBox(this))
    , m_list(new QTreeWidget(this))
    , m_refresh(new QPushButton(QStringLiteral("刷新列表"), this))
{
    m_type->setObjectName(QStringLiteral("cbbListType"));
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_refresh->setObjectName(QStringLiteral("btnRefreshList"));
    m_type->addItems(FamilyStore::itemTypeCaptions());
    m_list->setColumnCount(2);
    m_list->setRootIsDecorated(false);
    m_list->setColumnWidth(0, 36);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_type);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_refresh);
    setMinimumWidth(160);
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            emit typeChosen();
    });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_filling)
            emit itemChosen();
    });
    connect(m_refresh, &QPushButton::clicked, this, &FamilyItemPanel::refreshClicked);
}

void FamilyItemPanel::fill()
{
    // Clearing and reselecting fire currentItemChanged, which would otherwise emit itemChosen
    // mid-fill.
    m_filling = true;
    m_list->clear();
    m_list->addTopLevelItem(new QTreeWidgetItem({ QStringLiteral("0"), QStringLiteral("全部") }));
    const QStringList names = reported(FamilyStore::itemNames(itemType()));
    for (int i = 0; i < names.size(); ++i)
        m_list->addTopLevelItem(new QTreeWidgetItem({ QString::number(i + 1), names.at(i) }));
    m_list->setCurrentItem(m_list->topLevelItem(0));
    m_list->setHeaderLabels({ QString(), m_type->currentText() });
    m_filling = false;
}

int FamilyItemPanel::itemType() const
{
    // An empty combo reports index -1, which is read as type 0.
    return qMax(0, m_type->currentIndex());
}

QString FamilyItemPanel::itemName() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    // Row 0 is "全部" and no current item means no choice; both give an empty name. The cast is
    // needed only because the lookup takes a non-const item.
    if (!item || m_list->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) <= 0)
        return {};
    return item->text(1);
}
