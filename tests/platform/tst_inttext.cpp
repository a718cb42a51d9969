/*
 * Table-tests the integer text readers. parseInt32 and parseInt64 return an empty optional when
 * the text breaks the rule, and strToIntDef and strToInt64Def must give 0 then. The rows accept
 * leading spaces, one sign, and decimal digits or hex after $, x, X, 0x or 0X. They refuse
 * trailing spaces, tabs, separators and values out of range. strToInt and strToInt64 are the
 * strict readers, which throw qv::Error quoting the text.
 */
#include "platform/errors.h"
#include "platform/inttext.h"

#include <QTest>

#include <optional>

class IntTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsByTheRule_data();
    void readsByTheRule();
    void strictReadingRaisesWithTheText();
};

using Opt32 = std::optional<qint32>;
using Opt64 = std::optional<qint64>;
// Registered so the data columns and QFETCH can carry these optional types.
Q_DECLARE_METATYPE(Opt32)
Q_DECLARE_METATYPE(Opt64)

void IntTextTest::readsByTheRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Opt32>("as32");
    QTest::addColumn<Opt64>("as64");

    // Empty optionals mark text that must be refused.
    const Opt32 no32;
    const Opt64 no64;
    QTest::newRow("plain") << "1234" << Opt32(1234) << Opt64(1234);
    QTest::newRow("leading blanks and sign") << "  -17" << Opt32(-17) << Opt64(-17);
    QTest::newRow("plus sign") << "+5" << Opt32(5) << Opt64(5);
    QTest::newRow("leading zeros") << "000120" << Opt32(120) << Opt64(120);
    QTest::newRow("empty") << "" << no32 << no64;
    QTest::newRow("blanks only") << "   " << no32 << no64;
    QTest::newRow("sign only") << "-" << no32 << no64;
    QTest::newRow("trailing blank") << "12 " << no32 << no64;
    QTest::newRow("tab is not a blank") << "\t12" << no32 << no64;
    QTest::newRow("decimal point") << "1.5" << no32 << no64;
    QTest::newRow("thousands separator") << "1,000" << no32 << no64;
    QTest::newRow("blank after sign") << "- 1" << no32 << no64;
    QTest::newRow("int32 max") << "2147483647" << Opt32(2147483647) << Opt64(2147483647);
    // INT32_MIN is used because the literal -2147483648 is unary minus applied to 2147483648,
    // which does not fit in int.
    QTest::newRow("int32 min") << "-2147483648" << Opt32(INT32_MIN) << Opt64(-2147483648LL);
    QTest::newRow("int32 max + 1") << "2147483648" << no32 << Opt64(2147483648LL);
    QTest::newRow("int64 max") << "9223372036854775807" << no32 << Opt64(INT64_MAX);
    QTest::newRow("int64 min") << "-9223372036854775808" << no32 << Opt64(INT64_MIN);
    // One past INT64_MAX fits neither type, so both readers refuse it.
    QTest::newRow("int64 max + 1") << "9223372036854775808" << no32 << no64;
    QTest::newRow("dollar hex") << "$1F" << Opt32(31) << Opt64(31);
    QTest::newRow("x hex") << "x1f" << Opt32(31) << Opt64(31);
    QTest::newRow("X hex") << "XfF" << Opt32(255) << Opt64(255);
    QTest::newRow("0x hex") << "0x10" << Opt32(16) << Opt64(16);
    // The sign comes after the leading blanks and before the hex prefix.
    QTest::newRow("0X hex negative") << " -0X10" << Opt32(-16) << Opt64(-16);
    // Eight hex digits fill 32 bits, so all ones reads as -1 in 32 bits but as 4294967295 in 64.
    QTest::newRow("hex all ones wraps") << "$FFFFFFFF" << Opt32(-1) << Opt64(0xFFFFFFFFLL);
    QTest::newRow("hex too wide for 32") << "$100000000" << no32 << Opt64(0x100000000LL);
    QTest::newRow("hex prefix only") << "$" << no32 << no64;
    QTest::newRow("0x prefix only") << "0x" << no32 << no64;
    QTest::newRow("bad hex digit") << "$1G" << no32 << no64;
    QTest::newRow("zero") << "0" << Opt32(0) << Opt64(0);
    // The fullwidth digit is refused.
    QTest::newRow("fullwidth digit") << QString::fromUtf8("\xEF\xBC\x91") << no32 << no64;
}

void IntTextTest::readsByTheRule()
{
    QFETCH(QString, text);
    QFETCH(Opt32, as32);
    QFETCH(Opt64, as64);
    QCOMPARE(qv::parseInt32(text), as32);
    QCOMPARE(qv::parseInt64(text), as64);
    // The default readers give 0 for refused text, so "0" and refused text cannot be told apart
    // here.
    QCOMPARE(qv::strToIntDef(text), as32.value_or(0));
    QCOMPARE(qv::strToInt64Def(text), as64.value_or(0));
}

void IntTextTest::strictReadingRaisesWithTheText()
{
    // The leading blank is accepted, as in readsByTheRule.
    QCOMPARE(qv::strToInt(u" 42"), 42);
    try {
        qv::strToInt(u"12a");
        QFAIL("no error raised");
    } catch (const qv::Error &e) {
        // The message quotes the text exactly as given.
        QCOMPARE(e.message(), QStringLiteral("'12a' is not a valid integer value"));
    }
    // Empty text throws in the 64-bit reader as well.
    QVERIFY_THROWS_EXCEPTION(qv::Error, qv::strToInt64(u""));
}

QTEST_APPLESS_MAIN(IntTextTest)
#include "tst_inttext.moc"
