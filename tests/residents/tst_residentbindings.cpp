/*
 * Checks ResidentEditor's binding table three ways. Every binding names a distinct control that
 * exists on a freshly built editor and an edited ZuZav column spelled exactly as in the catalogue.
 * Every edited column is named by exactly one binding. Preparing an Add reads the same set of
 * columns that ResidentRecordStore::columns() returns.
 */
#include "TestSupport.h"
#include "auth/Session.h"
#include "data/ColumnCatalogue.h"
#include "residents/ResidentEditor.h"
#include "residents/ResidentRecordStore.h"

#include <QSet>
#include <QtTest>

// The record editor's binding table against its form and the column catalogue:
// a renamed control or a column added to one side only shows here.
class TestResidentBindings : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void everyBindingNamesAControlAndAColumn();
    void everyEditedColumnIsBoundOnce();
    void formReadsEveryEditedColumn();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestResidentBindings::everyBindingNamesAControlAndAColumn()
{
    // A null cursor and a default Session are enough to build the form that these checks search.
    ResidentEditor editor(nullptr, Session(), {});
    QSet<QString> controls;
    for (const ResidentEditor::Binding &b : ResidentEditor::bindings()) {
        const QString control = QLatin1String(b.control);
        // A control named by two bindings fails on its second occurrence, and the failure shows
        // its name.
        QVERIFY2(!controls.contains(control), b.control);
        controls.insert(control);
        QVERIFY2(editor.findChild<QWidget *>(control), qPrintable(QStringLiteral("no control %1").arg(control)));
        const ColumnCatalogue::Column *c = ColumnCatalogue::residentColumn(QLatin1String(b.column));
        QVERIFY2(c, qPrintable(QStringLiteral("%1 shows no column of ZuZav: %2").arg(control, b.column)));
        QVERIFY2(
            c->uses & ColumnCatalogue::Edited, qPrintable(QStringLiteral("%1 is not an edited column").arg(b.column)));
        // spelled as the catalogue spells it, so the stores' maps find the value
        QCOMPARE(QLatin1String(b.column), QLatin1String(c->name));
    }
}

void TestResidentBindings::everyEditedColumnIsBoundOnce()
{
    for (const QString &column : ColumnCatalogue::residentColumnNames(ColumnCatalogue::Edited)) {
        // Counts the bindings for each edited column: 0 means unbound and 2 or more means
        // duplicated, and both fail with the count.
        int rows = 0;
        for (const ResidentEditor::Binding &b : ResidentEditor::bindings())
            rows += column == QLatin1String(b.column) ? 1 : 0;
        QVERIFY2(rows == 1, qPrintable(QStringLiteral("%1 is bound %2 times").arg(column).arg(rows)));
    }
}

void TestResidentBindings::formReadsEveryEditedColumn()
{
    ResidentEditor editor(nullptr, Session(), {});
    // prepare must succeed for Add before record() is read.
    QVERIFY(editor.prepare(ResidentEditor::Add));
    const QStringList read = editor.record().values.keys();
    QStringList edited = ResidentRecordStore::columns();
    // Both lists are sorted so that only the set of columns is compared, not their order.
    QStringList sortedRead = read;
    sortedRead.sort();
    edited.sort();
    QCOMPARE(sortedRead, edited);
}

QTEST_MAIN(TestResidentBindings)
#include "tst_residentbindings.moc"
