/*
 * Table-driven checks of the form validators: each row hands one text to one validator and
 * compares the message it returns, where an empty string means the input is accepted. The field
 * column is only a key that rules() turns into a call, so the rows and that if-chain have to
 * change together. Password confirmation takes two values and so has its own test outside the
 * table.
 */
#include "features/auth/domain/auth_validation.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestAuthValidation : public QObject {
    Q_OBJECT

private slots:
    void rules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("email empty") << u"email"_s << QString() << u"Email is required"_s;
        QTest::newRow("email without at") << u"email"_s << u"alice.example.com"_s << u"Enter a valid email"_s;
        QTest::newRow("email ok") << u"email"_s << u"alice@example.com"_s << QString();
        QTest::newRow("password empty") << u"loginPassword"_s << QString() << u"Password is required"_s;
        // Only a zero-length login password is refused, so the validator must not trim: one space
        // counts as typed.
        QTest::newRow("password blank is typed") << u"loginPassword"_s << u" "_s << QString();
        QTest::newRow("username empty") << u"username"_s << QString() << u"Username is required"_s;
        QTest::newRow("username of two letters") << u"username"_s << u"al"_s << u"At least 3 characters"_s;
        QTest::newRow("username with hyphen") << u"username"_s << u"al-ice"_s << u"Letters, numbers, and underscores only"_s;
        QTest::newRow("username with space") << u"username"_s << u"al ice"_s << u"Letters, numbers, and underscores only"_s;
        // Unicode counts é as a letter, so a check built on QChar::isLetter would wrongly accept
        // this name.
        QTest::newRow("username with accent") << u"username"_s << u"josé"_s << u"Letters, numbers, and underscores only"_s;
        QTest::newRow("username ok") << u"username"_s << u"Alice_42"_s << QString();
        QTest::newRow("new password of seven") << u"newPassword"_s << u"1234567"_s << u"At least 8 characters"_s;
        QTest::newRow("new password of eight") << u"newPassword"_s << u"12345678"_s << QString();
        // Unlike the email field, an empty reset address gets the format message, and "a@b" passes
        // without a dot.
        QTest::newRow("reset email empty") << u"resetEmail"_s << QString() << u"Enter a valid email"_s;
        QTest::newRow("reset email ok") << u"resetEmail"_s << u"a@b"_s << QString();
    }
    void rules()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QString actual;
        // An unknown key ends in the last branch and is checked as a reset email, so a new field
        // needs its own branch above it.
        if (field == u"email"_s)
            actual = AuthValidation::email(value);
        else if (field == u"loginPassword"_s)
            actual = AuthValidation::loginPassword(value);
        else if (field == u"username"_s)
            actual = AuthValidation::username(value);
        else if (field == u"newPassword"_s)
            actual = AuthValidation::newPassword(value);
        else
            actual = AuthValidation::resetEmail(value);
        QCOMPARE(actual, message);
    }

    void confirmation()
    {
        QCOMPARE(AuthValidation::confirmPassword(u"secret123"_s, u"secret124"_s), u"Passwords do not match"_s);
        QCOMPARE(AuthValidation::confirmPassword(u"secret123"_s, u"secret123"_s), QString());
    }
};

QTEST_GUILESS_MAIN(TestAuthValidation)
#include "tst_auth_validation.moc"
