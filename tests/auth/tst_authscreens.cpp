/*
 * Drives the password change dialog and the operator editor as a user would, through child widgets
 * found by object name. The password test stores an operator, points the session at it, makes one
 * mistake per data row, checks where focus lands, then corrects the entry in the same dialog and
 * checks the stored password. The layout test opens the editor at several sizes and measures every
 * entry of its permission list.
 */
#include "TestSupport.h"
#include "auth/OperatorEditor.h"
#include "auth/PasswordChangeDialog.h"
#include "auth/Session.h"
#include "data/DataModule.h"
#include "widgets/Messages.h"
#include "support/Passwords.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

// The small operator screens: the password change and the operator editor.
class TestAuthScreens : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Qt Test calls init before every data row, so each row gets a new TestHome and an empty
        // Session; cleanup releases the TestHome after the row.
        m_home = std::make_unique<TestHome>();
        m_session = Session();
    }
    void cleanup() { m_home.reset(); }

    void passwordMistakeIsCorrectedInPlace_data();
    void passwordMistakeIsCorrectedInPlace();
    void permissionLabelsAreReadable_data();
    void permissionLabelsAreReadable();

private:
    std::unique_ptr<TestHome> m_home;
    Session m_session;
};

// Each row makes one mistake against the stored "old pw" and the new "n3w". A wrong old password
// should return focus to edtOldPass with "nope" selected for retyping. A repeat of "n3W", which
// differs from "n3w" only in case, should return focus to edtNewPass with nothing selected, so the
// repeat must match exactly, case included.
void TestAuthScreens::passwordMistakeIsCorrectedInPlace_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("selected");
    QTest::newRow("wrong old password") << "nope"
                                        << "n3w"
                                        << "edtOldPass"
                                        << "nope";
    QTest::newRow("repeat differs") << "old pw"
                                    << "n3W"
                                    << "edtNewPass"
                                    << "";
}

void TestAuthScreens::passwordMistakeIsCorrectedInPlace()
{
    QFETCH(QString, old);
    QFETCH(QString, repeated);
    QFETCH(QString, focus);
    QFETCH(QString, selected);
    // The password is stored in the SavePass form; CheckPass at the end reads the same column
    // back, so both must agree on that form.
    QVERIFY(DataModule::ExecSql(QStringLiteral("insert into OperList(F_Name, F_PassWord) values('clerk', ?)"),
        QVariantList { SavePass(QStringLiteral("old pw")) }));
    m_session.operatorName = QStringLiteral("clerk");
    MessageRecorder rec;
    PasswordChangeDialog dlg(m_session);
    dlg.show();
    // QApplication::focusWidget only reports the dialog's field once the dialog is the active
    // window, so the focus check below depends on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    child<QLineEdit>(&dlg, "edtOldPass")->setText(old);
    child<QLineEdit>(&dlg, "edtNewPass")->setText(QStringLiteral("n3w"));
    child<QLineEdit>(&dlg, "edtRepPass")->setText(repeated);
    QTest::mouseClick(child<QPushButton>(&dlg, "btnOK"), Qt::LeftButton);
    // Exactly one message, and the dialog stays open rather than closing after the mistake.
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY(dlg.isVisible());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(child<QLineEdit>(&dlg, qPrintable(focus))->selectedText(), selected);

    // the corrected entry goes through without starting over
    rec.clear();
    // All three fields are set again, so the second attempt does not depend on what the dialog
    // left selected or cleared after the mistake.
    child<QLineEdit>(&dlg, "edtOldPass")->setText(QStringLiteral("old pw"));
    child<QLineEdit>(&dlg, "edtNewPass")->setText(QStringLiteral("n3w"));
    child<QLineEdit>(&dlg, "edtRepPass")->setText(QStringLiteral("n3w"));
    QTest::mouseClick(child<QPushButton>(&dlg, "btnOK"), Qt::LeftButton);
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("更改口令成功！") });
    QVERIFY(!dlg.isVisible());
    // The clerk row must now verify against "n3w", which shows the dialog wrote the new password
    // and did not only report success.
    QVERIFY(CheckPass(
        DataModule::QueryText(QStringLiteral("select F_PassWord from OperList where F_Name = 'clerk'")).value(),
        QStringLiteral("n3w")));
}

void TestAuthScreens::permissionLabelsAreReadable_data()
{
    QTest::addColumn<QSize>("size");
    // An invalid QSize keeps the editor at its designed size, because the resize below is skipped
    // for it.
    QTest::newRow("as designed") << QSize();
    QTest::newRow("narrow") << QSize(360, 520);
    QTest::newRow("wide") << QSize(900, 700);
}

void TestAuthScreens::permissionLabelsAreReadable()
{
    QFETCH(QSize, size);
    OperatorEditor editor(OperatorEditor::NewMode);
    if (size.isValid())
        editor.resize(size);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *list = child<QListWidget>(&editor, "clbOperLimt");
    QVERIFY(list->count() > 40);
    // Setting ZUZAV_SCREENSHOTS to a directory saves one image per row, named from the data tag,
    // for example OperatorEditor-narrow.png.
    const QString shot = qEnvironmentVariable("ZUZAV_SCREENSHOTS");
    if (!shot.isEmpty())
        editor.grab().save(shot + QStringLiteral("/OperatorEditor-%1.png").arg(QTest::currentDataTag()));
    // every label whole, no two entries on top of each other
    QList<QRect> rects;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        const QRect r = list->visualItemRect(item);
        // An entry needs the advance of its text plus the check indicator's width; a narrower item
        // rect would cut off part of the label.
        const int needed = list->fontMetrics().horizontalAdvance(item->text())
            + list->style()->pixelMetric(QStyle::PM_IndicatorWidth);
        QVERIFY2(r.width() >= needed, qPrintable(item->text()));
        QVERIFY2(r.height() >= list->fontMetrics().height(), qPrintable(item->text()));
        // Each rect is compared with all earlier ones, so any overlap between two entries fails
        // and names the later entry.
        for (const QRect &other : rects)
            QVERIFY2(!r.intersects(other), qPrintable(item->text()));
        rects << r;
    }
}

QTEST_MAIN(TestAuthScreens)
#include "tst_authscreens.moc"
