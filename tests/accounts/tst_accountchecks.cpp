/*
 * Checks the account windows' helpers without a database or window: the four per-character key
 * filters, e-mail syntax and composition, blank trimming, the five-minute authentication interval
 * and the device key built from adapter addresses. Four of the checks are data-driven, with each
 * *_data slot listing rows and the matching slot fetching one row and comparing a single helper
 * call with the expected value. The four key filters share one calling convention, taking a QChar
 * by reference and either leaving it alone or setting it to the null QChar to drop the key. The
 * test relies on that shared convention to run all four filters from one list.
 */
#include "accounts/accountchecks.h"
#include "accounts/devicekey.h"

#include <QRegularExpression>
#include <QTest>

// The input rules of the sign-up and ID lookup windows.
class AccountChecksTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keyFiltersPassOnlyTheirCharacters_data();
    void keyFiltersPassOnlyTheirCharacters();
    void emailSyntax_data();
    void emailSyntax();
    void emailComposedFromDomainList();
    void trimDropsBlanksAndControlsAtBothEnds();
    void authIntervalIsFiveWholeMinutesEitherWay_data();
    void authIntervalIsFiveWholeMinutesEitherWay();
    void deviceKeyIsFirstRealAddressUpperCase_data();
    void deviceKeyIsFirstRealAddressUpperCase();
    void deviceKeyOfThisMachineHasAdapterForm();
};

// Each letter of passes lines up with one filter in the test function's list. For example, the
// digit row "nyyy" means AllowOnlyKoreanAndEnglish drops '1' while the other three filters keep
// it.
void AccountChecksTest::keyFiltersPassOnlyTheirCharacters_data()
{
    // Each row: the character, then whether it passes
    // AllowOnlyKoreanAndEnglish, AllowOnlyEnglishAndNumbers, BlockKoreanInput, AllowOnlyDigits.
    QTest::addColumn<QChar>("key");
    QTest::addColumn<QString>("passes"); // four of 'y' / 'n'
    QTest::newRow("upper letter") << QChar('A') << "yyyn";
    QTest::newRow("lower letter") << QChar('z') << "yyyn";
    QTest::newRow("digit") << QChar('1') << "nyyy";
    QTest::newRow("first hangul syllable") << QChar(0xAC00) << "ynnn";
    QTest::newRow("hangul syllable") << QChar(0xAE40) << "ynnn";
    QTest::newRow("last hangul syllable") << QChar(0xD7A3) << "ynnn";
    // Compatibility jamo such as U+3131 lie outside the syllable range bounded by the two rows
    // above (U+AC00 to U+D7A3), so even the Korean-and-English filter drops them.
    QTest::newRow("hangul jamo") << QChar(0x3131) << "nnnn";
    QTest::newRow("blank") << QChar(' ') << "nnnn";
    QTest::newRow("at sign") << QChar('@') << "nnyn";
    QTest::newRow("dot") << QChar('.') << "nnyn";
    // Backspace passes every filter, so erasing works in each field. Enter and the clipboard
    // control characters pass only BlockKoreanInput.
    QTest::newRow("backspace") << QChar(8) << "yyyy";
    QTest::newRow("enter") << QChar(13) << "nnyn";
    QTest::newRow("ctrl+c") << QChar(0x03) << "nnyn";
    QTest::newRow("ctrl+v") << QChar(0x16) << "nnyn";
    QTest::newRow("ctrl+x") << QChar(0x18) << "nnyn";
    // U+00E9 and U+0100 sit on either side of the Latin-1 edge: BlockKoreanInput keeps the first
    // and drops the second, and it also drops the fullwidth digit below.
    QTest::newRow("latin-1 letter") << QChar(0x00E9) << "nnyn";
    QTest::newRow("first above latin-1") << QChar(0x0100) << "nnnn";
    QTest::newRow("fullwidth digit") << QChar(0xFF11) << "nnnn";
}

void AccountChecksTest::keyFiltersPassOnlyTheirCharacters()
{
    QFETCH(QChar, key);
    QFETCH(QString, passes);
    // All four filters share one signature, so one list runs them in the same order as the letters
    // of passes.
    const QList<void (*)(QChar &)> filters{qv::AllowOnlyKoreanAndEnglish,
                                           qv::AllowOnlyEnglishAndNumbers, qv::BlockKoreanInput,
                                           qv::AllowOnlyDigits};
    for (int i = 0; i < filters.size(); ++i) {
        // Each filter gets a fresh copy of the key, because a filter that drops it clears k, and
        // the next filter would otherwise see the null QChar instead of the key.
        QChar k = key;
        filters[i](k);
        // A passing key must come back unchanged, not just non-null, and a dropped key must come
        // back as the null QChar.
        QCOMPARE(k, passes[i] == QLatin1Char('y') ? key : QChar());
    }
}

// The rows expect exactly one '@' that is not first, and at least one dot after it that is neither
// right after the '@' nor last. A dot before the '@' alone is not enough, as "a.b@c" shows.
void AccountChecksTest::emailSyntax_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("valid");
    QTest::newRow("shortest") << "a@b.c" << true;
    QTest::newRow("two dots after at") << "a@b.c.d" << true;
    QTest::newRow("dot before at too") << "j.kim@mail.example.com" << true;
    QTest::newRow("at first") << "@b.c" << false;
    QTest::newRow("dot right after at") << "a@.c" << false;
    QTest::newRow("ends in dot") << "a@b.c." << false;
    QTest::newRow("no dot") << "a@bc" << false;
    QTest::newRow("dot only before at") << "a.b@c" << false;
    QTest::newRow("two at signs") << "a@b@c.d" << false;
    QTest::newRow("no at") << "ab.c" << false;
    QTest::newRow("empty") << "" << false;
    // An address typed whole and then given a domain ends up with two '@' signs, and the check
    // must refuse it.
    QTest::newRow("typed whole address plus domain") << "a@b.c@example.com" << false;
}

void AccountChecksTest::emailSyntax()
{
    QFETCH(QString, email);
    QFETCH(bool, valid);
    QCOMPARE(qv::IsValidEmail(email), valid);
}

void AccountChecksTest::emailComposedFromDomainList()
{
    // Index 0 with the "기타" entry keeps the typed text as it is, while index 2 appends '@' and the
    // given domain. CountChar gives 2 for "a@b@c" and 0 for empty text.
    QCOMPARE(qv::composeEmail("kim@x.kr", 0, "기타"), QStringLiteral("kim@x.kr"));
    QCOMPARE(qv::composeEmail("kim", 2, "gmail.com"), QStringLiteral("kim@gmail.com"));
    QCOMPARE(qv::CountChar("a@b@c", QLatin1Char('@')), 2);
    QCOMPARE(qv::CountChar("", QLatin1Char('@')), 0);
}

void AccountChecksTest::trimDropsBlanksAndControlsAtBothEnds()
{
    // Spaces, tab, U+0001, CR and LF are dropped from both ends, while the inner space stays. Text
    // made only of blanks comes back empty.
    QCOMPARE(qv::trimBlanks(QStringLiteral(" \t\x01김 철\r\n ")), QStringLiteral("김 철"));
    QCOMPARE(qv::trimBlanks(QStringLiteral("  ")), QString());
    // A no-break space is not a blank here.
    QCOMPARE(qv::trimBlanks(QString(QChar(0xA0))), QString(QChar(0xA0)));
}

// The interval counts as passed only after a full 300000 ms in either direction. So 299999 ms
// fails, 180000 ms into the future fails, and 300000 ms into the future passes.
void AccountChecksTest::authIntervalIsFiveWholeMinutesEitherWay_data()
{
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<bool>("passed");
    QTest::newRow("same moment") << qint64(0) << false;
    QTest::newRow("4:59") << qint64(299000) << false;
    QTest::newRow("4:59.999") << qint64(299999) << false;
    QTest::newRow("5:00") << qint64(300000) << true;
    QTest::newRow("a day") << qint64(86400000) << true;
    QTest::newRow("3 minutes in the future") << qint64(-180000) << false;
    QTest::newRow("5 minutes in the future") << qint64(-300000) << true;
}

void AccountChecksTest::authIntervalIsFiveWholeMinutesEitherWay()
{
    QFETCH(qint64, elapsedMs);
    QFETCH(bool, passed);
    // A fixed moment keeps the rows independent of the clock, and a negative elapsedMs puts the
    // second time before last.
    const QDateTime last(QDate(2026, 5, 1), QTime(10, 0, 0));
    QCOMPARE(qv::authIntervalPassed(last, last.addMSecs(elapsedMs)), passed);
}

// The rows expect deviceKeyFrom to walk the addresses in order, skip empty ones and the all-zero
// one, and upper-case the first address left. When no address is left, the key is empty.
void AccountChecksTest::deviceKeyIsFirstRealAddressUpperCase_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("key");
    QTest::newRow("first with an address")
        << QStringList{"", "52:54:00:ab:cd:ef", "00:11:22:33:44:55"} << "52:54:00:AB:CD:EF";
    QTest::newRow("all-zero skipped")
        << QStringList{"00:00:00:00:00:00", "0a:1b:2c:3d:4e:5f"} << "0A:1B:2C:3D:4E:5F";
    QTest::newRow("none") << QStringList{"", "00:00:00:00:00:00"} << "";
    // An empty list of interfaces gives an empty key rather than an error.
    QTest::newRow("no interfaces") << QStringList{} << "";
}

void AccountChecksTest::deviceKeyIsFirstRealAddressUpperCase()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, key);
    QCOMPARE(qv::deviceKeyFrom(addresses), key);
}

void AccountChecksTest::deviceKeyOfThisMachineHasAdapterForm()
{
    // The pattern accepts either an empty key or two or more upper-case hexadecimal pairs joined
    // by colons.
    static const QRegularExpression form(QStringLiteral("^([0-9A-F]{2}(:[0-9A-F]{2})+)?$"));
    const QString key = qv::GetMACAddress();
    QVERIFY2(form.match(key).hasMatch(), qPrintable(key));
    // A second call must give the same key as the first.
    QCOMPARE(qv::GetMACAddress(), key);
}

// The helpers need no widgets, so the test runs under a QCoreApplication.
QTEST_GUILESS_MAIN(AccountChecksTest)
#include "tst_accountchecks.moc"
