/*
 * Checks the colour, initials and short id derived from a person's strings, first through the C++
 * functions and then through the QML singleton Identity. The first three tests are tables whose
 * rows fix the normal results, the boundaries and the fallbacks. The last builds a small QML
 * object whose bindings call the singleton, then reads its properties back, which ties the QML
 * results to the same rules.
 */
#include "shared/utils/identity.h"
#include "shared/utils/identity_color.h"
#include "shared/utils/initials.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

using namespace Qt::StringLiterals;

// The colour, initials and short id drawn for a person, and the QML face the avatar control uses.
class TestIdentity : public QObject {
    Q_OBJECT

private slots:
    // The expected colours follow the sum of the key's UTF-16 code units modulo 5. "ab" is 97 + 98
    // = 195, remainder 0, the same colour as the empty key; "e" is 101, remainder 1. Changing the
    // order or number of colours would recolour existing keys.
    void identityColor_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QRgb>("expected");
        QTest::newRow("empty") << QString() << QRgb(0xFF7C5CFC);
        QTest::newRow("sum 100: multiple of 5") << u"d"_s << QRgb(0xFF7C5CFC);
        QTest::newRow("sum 195: multiple of 5") << u"ab"_s << QRgb(0xFF7C5CFC);
        QTest::newRow("sum 101") << u"e"_s << QRgb(0xFF10B981);
        QTest::newRow("sum 97") << u"a"_s << QRgb(0xFF8B5CF6);
        QTest::newRow("sum 98") << u"b"_s << QRgb(0xFF06B6D4);
        QTest::newRow("sum 99") << u"c"_s << QRgb(0xFFEC4899);
        // Code units, not code points: U+1F600 is 0xD83D + 0xDE00 = 112189, remainder 4.
        QTest::newRow("surrogate pair") << u"😀"_s << QRgb(0xFFEC4899);
    }
    void identityColor()
    {
        QFETCH(QString, key);
        QFETCH(QRgb, expected);
        // The :: is needed because this slot has the same name and would hide the free function.
        // rgba() includes alpha, so the colours must be fully opaque.
        QCOMPARE(::identityColor(key).rgba(), expected);
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        // With several words, the first and last supply the letters and the middle is skipped. A
        // single word supplies its leading letters up to max, so "alpha" with 3 gives "ALP".
        QTest::newRow("first and last of three") << u"alpha beta gamma"_s << 2 << u"AG"_s;
        QTest::newRow("max 1 of two words") << u"alpha beta"_s << 1 << u"A"_s;
        QTest::newRow("single word") << u"alpha"_s << 2 << u"AL"_s;
        QTest::newRow("single word, max 3") << u"alpha"_s << 3 << u"ALP"_s;
        QTest::newRow("single letter") << u"x"_s << 2 << u"X"_s;
        QTest::newRow("blanks only") << u"  \t \n "_s << 2 << u"?"_s;
        QTest::newRow("empty") << QString() << 2 << u"?"_s;
        QTest::newRow("runs of white space") << u"  ada \t  lovelace  "_s << 2 << u"AL"_s;
        // A max of zero or less gives an empty string, not the "?" used for a blank name.
        QTest::newRow("max 0") << u"alpha"_s << 0 << QString();
        QTest::newRow("negative max") << u"alpha beta"_s << -1 << QString();
        // A letter outside the basic plane and an emoji stay whole.
        QTest::newRow("emoji word") << u"😀 smile"_s << 2 << u"😀S"_s;
        // The accent is a separate code point, so the result has three code units although max is
        // 2: the limit counts visible characters.
        QTest::newRow("combining mark") << u"e\u0301mile zola"_s << 2 << u"E\u0301Z"_s;
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(initialsOf(name, max), expected);
    }

    // Ids are cut to eight characters, shorter ones stay unpadded, and an empty id becomes "?".
    void shortId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << u"?"_s;
        QTest::newRow("ten letters") << u"abcdefghij"_s << u"abcdefgh"_s;
        QTest::newRow("eight letters") << u"abcdefgh"_s << u"abcdefgh"_s;
        QTest::newRow("short") << u"abc"_s << u"abc"_s;
    }
    void shortId()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(::shortId(id), expected);
    }

    // The avatar control calls exactly these names on the singleton.
    void qmlSingleton()
    {
        // The engine is declared first, so it outlives the component and the object created from
        // it.
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Ostrel\nQtObject {\n"
                          "    property color c: Identity.color(\"a\")\n"
                          "    property string i: Identity.initials(\"ada lovelace\")\n"
                          "    property string s: Identity.shortId(\"0123456789\")\n}\n",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        // Creation yields null if the import or the QML fails, and errorString() then says why.
        QVERIFY2(object, qPrintable(component.errorString()));
        // Same colour as the "a" row above: 97 leaves remainder 2.
        QCOMPARE(object->property("c").value<QColor>().rgba(), QRgb(0xFF8B5CF6));
        QCOMPARE(object->property("i").toString(), u"AL"_s);
        QCOMPARE(object->property("s").toString(), u"01234567"_s);
    }
};

QTEST_MAIN(TestIdentity)
#include "tst_identity.moc"
