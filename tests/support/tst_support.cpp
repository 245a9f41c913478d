/*
 * Tests password storage: SavePass turns a password into a stored string, and CheckPass judges an
 * attempt against that string. The table-driven round trip covers both calls together. The other
 * tests check the stored form on its own: it is salted, carries the argon2id prefix, and an empty
 * stored value means an empty password.
 */
#include "TestSupport.h"
#include "support/Passwords.h"

#include <QtTest>

class TestPasswords : public QObject
{
    Q_OBJECT
private slots:
    void passwordRoundTrip_data();
    void passwordRoundTrip();
    void storedFormHidesPassword();
    void emptyStoredValueIsEmptyPassword();
};

// Each row gives a password, an attempt and whether CheckPass must accept it; rows cover empty
// text, case, a trailing blank, non-ASCII text and quote characters.
void TestPasswords::passwordRoundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << ""
                           << "" << true;
    QTest::newRow("empty refuses text") << ""
                                        << "x" << false;
    QTest::newRow("exact") << "s3cret"
                           << "s3cret" << true;
    QTest::newRow("case matters") << "s3cret"
                                  << "S3cret" << false;
    QTest::newRow("blank matters") << "abc"
                                   << "abc " << false;
    QTest::newRow("chinese") << "户口管理2024"
                             << "户口管理2024" << true;
    QTest::newRow("quote") << "a'b\"c"
                           << "a'b\"c" << true;
}

void TestPasswords::passwordRoundTrip()
{
    QFETCH(QString, password);
    QFETCH(QString, attempt);
    QFETCH(bool, accepted);
    const QString stored = SavePass(password);
    QVERIFY(!stored.isEmpty());
    // Whatever the input, the stored form must stay within 255 characters.
    QVERIFY(stored.size() <= 255);
    QCOMPARE(CheckPass(stored, attempt), accepted);
}

void TestPasswords::storedFormHidesPassword()
{
    const QString a = SavePass(QStringLiteral("letmein"));
    const QString b = SavePass(QStringLiteral("letmein"));
    QVERIFY(a != b); // salted
    // The plain password must not appear anywhere inside its stored form.
    QVERIFY(!a.contains(QStringLiteral("letmein")));
    QVERIFY(a.startsWith(QStringLiteral("$argon2id$")));
}

void TestPasswords::emptyStoredValueIsEmptyPassword()
{
    // An empty stored value matches only the empty attempt, while a stored value that is not a
    // hash accepts nothing, not even its own text.
    QVERIFY(CheckPass(QString(), QString()));
    QVERIFY(!CheckPass(QString(), QStringLiteral("x")));
    QVERIFY(!CheckPass(QStringLiteral("garbage"), QStringLiteral("garbage")));
}

QTEST_MAIN(TestPasswords)
#include "tst_support.moc"
