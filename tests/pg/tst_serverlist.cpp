// The main window's resident list on a PostgreSQL register: a list long enough
// to be read in pages, filtered by a field and by a tree node, sorted by name,
// read from its end with Ctrl+End, and a resident opened from it.
#include "EngineHome.h"
#include "TestSupport.h"
#include "auth/Session.h"
#include "data/Database.h"
#include "data/NameKey.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "mainwin/MainWindow.h"
#include "mainwin/ResidentListPanel.h"
#include "register/ResidentStore.h"
#include "widgets/Messages.h"

#include <QCollator>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

namespace {

constexpr int kResidents = 2600; // beyond what a list holds in memory
const QStringList kSurnames { QStringLiteral("李"), QStringLiteral("钱"), QStringLiteral("王"), QStringLiteral("张"),
    QStringLiteral("赵") };

QString nameOf(int i)
{
    return kSurnames.at(i % 5) + QString::number(i);
}

bool cancelled(int i)
{
    return i % 50 == 0;
}

bool farming(int i)
{
    return i % 2 == 0;
}

// Every resident i: the surname by i % 5 and i as the name, 农业 for even i,
// every 50th cancelled, and number 7 without a code (it sorts first).
void addResidents()
{
    exec(QStringLiteral("insert into ZuZav(F_mainID,F_Code,F_Name,F_sex,F_HKtype,F_ZXflag,F_CSdate) "
                        "select i, case when i = 7 then null else lpad(i::text, 8, '0') end, "
                        "(array['李','钱','王','张','赵'])[i % 5 + 1] || i, "
                        "case when i % 2 = 0 then '女' else '男' end, "
                        "case when i % 2 = 0 then '农业家庭户口' else '非农业家庭户口' end, "
                        "case when i % 50 = 0 then 1 else 0 end, '1980-01-01' from generate_series(1, ?) i"),
        QVariantList { kResidents });
}

// The names a list of those residents shows, in Chinese order.
QStringList sortedNames(const std::function<bool(int)> &shown)
{
    QStringList out;
    for (int i = 1; i <= kResidents; ++i)
        if (!cancelled(i) && shown(i))
            out << nameOf(i);
    std::sort(out.begin(), out.end(),
        [](const QString &a, const QString &b) { return NameKey::collator().compare(a, b) < 0; });
    return out;
}

QStringList shownNames(const ResidentListPanel &list, int from, int count)
{
    QStringList out;
    for (int r = from; r < from + count && r < list.rowCount(); ++r)
        out << list.listModel()->value(r, QStringLiteral("F_Name")).toString();
    return out;
}

void clickNode(QTreeWidget *tree, const QString &text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    tree->scrollToItem(found.first());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
}

void typeText(QWidget *target, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

int nameColumn(DataGrid *grid)
{
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->column(c).fieldName.compare(QLatin1String("F_Name"), Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

} // namespace

class TestServerList : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_home = std::make_unique<EngineHome>(true);
        if (!m_home->isOpen())
            QSKIP(qPrintable(m_home->why()));
        addResidents();
        m_session.operatorName = QStringLiteral("admin");
    }
    void cleanup() { m_home.reset(); }

    void listOnServer();
    void indexesPutNullsFirst();

private:
    std::unique_ptr<EngineHome> m_home;
    Session m_session;
};

void TestServerList::listOnServer()
{
    QCOMPARE(Database::engine(), EngineKind::Postgres);
    MessageRecorder rec;
    MainWindow main(m_session);
    main.resize(1200, 800);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.firstShow();
    ResidentListPanel *list = main.listPanel();
    DataGrid *grid = list->grid();

    // the start-up list: read in pages, in code order with the resident without a code first
    const int active = kResidents - kResidents / 50;
    QCOMPARE(list->rowCount(), active);
    QVERIFY(!list->listModel()->allLoaded());
    QCOMPARE(list->countText().trimmed(), ResidentStore::countText(active).trimmed());
    QCOMPARE(shownNames(*list, 0, 3), (QStringList { nameOf(7), nameOf(1), nameOf(2) }));

    // a title click sorts the paged list by name in Chinese order; Ctrl+End reads its end
    const QStringList all = sortedNames([](int) { return true; });
    const int column = nameColumn(grid);
    QVERIFY(column >= 0);
    grid->titleClick(column);
    QCOMPARE(shownNames(*list, 0, 5), all.mid(0, 5));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid->currentRow(), active - 1);
    QCOMPARE(list->currentValue(QStringLiteral("F_Name")).toString(), all.last());
    QCOMPARE(shownNames(*list, active - 5, 5), all.mid(active - 5));
    grid->titleClick(column); // descending: the end is the start
    QCOMPARE(shownNames(*list, active - 3, 3), (QStringList { all.at(2), all.at(1), all.at(0) }));
    grid->titleClick(column);

    // a node of the household type tree, the sort kept
    auto *types = child<QTreeWidget>(list, "tvTree");
    clickNode(types, QStringLiteral("农业家庭户口"));
    const QStringList farmers = sortedNames(farming);
    QCOMPARE(list->rowCount(), farmers.size());
    QCOMPARE(shownNames(*list, 0, farmers.size()), farmers);
    clickNode(types, QStringLiteral("全部"));
    QCOMPARE(list->rowCount(), active);

    // a field: names holding 赵, whatever its case or place
    child<QComboBox>(list, "ComboBox1")->setCurrentIndex(1); // 姓名
    typeText(child<QLineEdit>(list, "Edit1"), QStringLiteral("赵"));
    const QStringList zhao = sortedNames([](int i) { return i % 5 == 4; });
    QCOMPARE(list->rowCount(), zhao.size());
    QCOMPARE(shownNames(*list, 0, zhao.size()), zhao);

    // the resident under the cursor opens in the editor
    grid->setCurrentRow(10);
    const QString chosen = list->currentValue(QStringLiteral("F_Name")).toString();
    QCOMPARE(chosen, zhao.at(10));
    QString opened;
    QTimer::singleShot(0, [&opened] {
        QWidget *dlg = QApplication::activeModalWidget();
        QVERIFY(dlg);
        QCOMPARE(dlg->objectName(), QStringLiteral("TfrmZuzavEdit"));
        opened = dlg->findChild<QLineEdit *>(QStringLiteral("edtName"))->text();
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    emit list->residentDoubleClicked();
    QCOMPARE(opened, chosen);
    QCOMPARE(list->currentValue(QStringLiteral("F_Name")).toString(), chosen);
    QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
}

// An index made in the server's own order (nulls last) cannot give a list its
// order, nulls first: the server would sort every row for each page. Opening
// the register makes such an index again.
void TestServerList::indexesPutNullsFirst()
{
    auto nullsFirst = [](const char *index) {
        return count(QStringLiteral("select count(*) from pg_index i join pg_class c on c.oid = i.indexrelid "
                                    "where c.relname = ? and (i.indoption[0] & 2) <> 0"),
            QVariantList { QString::fromLatin1(index) });
    };
    QCOMPARE(nullsFirst("ix_zuzav_code"), 1);
    QCOMPARE(nullsFirst("ix_zuzav_zx_namekey"), 0); // no such index: the count itself is sound
    QCOMPARE(nullsFirst("ix_zuzav_namekey_zx"), 1);
    {
        // DDL is no prepared statement on a server
        QSqlQuery q(Database::db());
        QVERIFY(q.exec(QStringLiteral("drop index ix_zuzav_code")));
        QVERIFY(q.exec(QStringLiteral("create index ix_zuzav_code on ZuZav(F_Code)")));
    }
    QCOMPARE(nullsFirst("ix_zuzav_code"), 0);
    Database::close();
    QString error;
    QCOMPARE(Database::openServer(m_home->server(), false, &error), Database::OpenResult::Opened);
    QCOMPARE(nullsFirst("ix_zuzav_code"), 1);
}

QTEST_MAIN(TestServerList)
#include "tst_serverlist.moc"
