#include "minutefiles/datacodec.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

// The fast codings are checked against Qt's own: QByteArray::fromBase64 in its
// default mode skips every character outside the alphabet, and QStringDecoder
// flags invalid UTF-8, as the data files require.

namespace
{

QByteArray qtBase64(const QByteArray &text)
{
    return QByteArray::fromBase64(text);
}

bool qtStrictUtf8(const QByteArray &bytes, QString &out)
{
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                   QStringConverter::Flag::Stateless);
    out = dec.decode(bytes);
    return !dec.hasError();
}

// Base64 text of random bytes with stray characters put in at random places.
QByteArray noisyBase64(QRandomGenerator &rng)
{
    static const QByteArray stray("\r\n\r\n \t=.-_*\0\x7F\x80\xBF\xC3\xEF\xFF", 19);
    QByteArray bytes(rng.bounded(400), Qt::Uninitialized);
    for (char &c : bytes) {
        c = char(rng.bounded(256));
    }
    const QByteArray clean =
        rng.bounded(4) == 0 ? bytes.toBase64(QByteArray::OmitTrailingEquals) : bytes.toBase64();
    QByteArray out;
    const int density = 2 + int(rng.bounded(80)); // one stray character in about `density`
    for (char c : clean) {
        while (rng.bounded(density) == 0) {
            out += stray.at(rng.bounded(stray.size()));
        }
        out += c;
    }
    // Cut anywhere, so every length of last group turns up.
    out.truncate(rng.bounded(out.size() + 1));
    return out;
}

// Random UTF-8 from whole characters of every length, with now and then one
// invalid sequence.
QByteArray randomUtf8(QRandomGenerator &rng, bool withInvalid)
{
    static const QList<QByteArray> valid{"a",
                                         ",",
                                         "\r\n",
                                         "0",
                                         "\x7F",
                                         "\xC2\x80",
                                         "\xDF\xBF",
                                         "\xEA\xB0\x80" /* 가 */,
                                         "\xED\x9E\xA3" /* 힣 */,
                                         "\xE0\xA0\x80",
                                         "\xED\x9F\xBF",
                                         "\xEE\x80\x80",
                                         "\xEF\xBB\xBF" /* BOM */,
                                         "\xEF\xBF\xBD",
                                         "\xF0\x90\x80\x80",
                                         "\xF4\x8F\xBF\xBF",
                                         "\xF0\x9F\x98\x80"};
    static const QList<QByteArray> invalid{"\x80",
                                           "\xBF",
                                           "\xC0\xAF",
                                           "\xC1\xBF",
                                           "\xC2",
                                           "\xC2"
                                           "a",
                                           "\xE0\x9F\xBF",
                                           "\xED\xA0\x80",
                                           "\xED\xBF\xBF",
                                           "\xEA\xB0",
                                           "\xEA"
                                           "a"
                                           "\x80",
                                           "\xF0\x8F\xBF\xBF",
                                           "\xF4\x90\x80\x80",
                                           "\xF5\x80\x80\x80",
                                           "\xFF",
                                           "\xF0\x9F\x98"};
    QByteArray out;
    // Some texts long enough to be decoded in two parts.
    const int n = int(rng.bounded(rng.bounded(4) == 0 ? 700 : 120));
    const bool hangulRuns = rng.bounded(2) == 0;
    for (int k = 0; k < n; ++k) {
        if (hangulRuns && rng.bounded(3) != 0) {
            // Runs of Hangul as in the stock names, for the three-byte path.
            for (int r = int(rng.bounded(12)); r > 0; --r) {
                out += QStringView(u"삼성전자하이닉스").mid(rng.bounded(8), 1).toUtf8();
            }
            continue;
        }
        out += valid.at(rng.bounded(valid.size()));
    }
    if (withInvalid) {
        out.insert(rng.bounded(out.size() + 1), invalid.at(rng.bounded(invalid.size())));
    }
    return out;
}

} // namespace

class DataCodecTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void base64DecodersAgreeWithQt();
    void base64DecodesLongWrappedText();
    void isAsciiFindsAnyHighByte();
    void utf8AgreesWithQtOnValidAndInvalidText();
    void utf8KeepsNoncharactersAndBom();
};

void DataCodecTest::base64DecodersAgreeWithQt()
{
    QRandomGenerator rng(20250305);
    for (int round = 0; round < 4000; ++round) {
        const QByteArray text = noisyBase64(rng);
        const QByteArray expected = qtBase64(text);
        QByteArray fast = text;
        fast.truncate(qv::base64DecodeInPlace(fast.data(), fast.size()));
        QByteArray scalar = text;
        scalar.truncate(qv::base64DecodeInPlaceScalar(scalar.data(), scalar.size()));
        QVERIFY2(fast == expected, text.toPercentEncoding().constData());
        QVERIFY2(scalar == expected, text.toPercentEncoding().constData());
    }
}

void DataCodecTest::base64DecodesLongWrappedText()
{
    // The writer's layout and other widths over a file-sized text.
    QRandomGenerator rng(7);
    QByteArray bytes(100000, Qt::Uninitialized);
    for (char &c : bytes) {
        c = char(rng.bounded(256));
    }
    const QByteArray plain = bytes.toBase64();
    for (int width : {76, 64, 75, 1000}) {
        QByteArray text;
        for (qsizetype i = 0; i < plain.size(); i += width) {
            text += plain.mid(i, width) + "\r\n";
        }
        text.truncate(qv::base64DecodeInPlace(text.data(), text.size()));
        QVERIFY2(text == bytes, qPrintable(QString::number(width)));
    }
}

void DataCodecTest::isAsciiFindsAnyHighByte()
{
    QByteArray text(300, 'A');
    QVERIFY(qv::isAscii(text));
    QVERIFY(qv::isAscii(QByteArray()));
    for (int at : {0, 15, 63, 64, 127, 255, 299}) {
        QByteArray withHigh = text;
        withHigh[at] = char(0x80);
        QVERIFY2(!qv::isAscii(withHigh), qPrintable(QString::number(at)));
    }
}

void DataCodecTest::utf8AgreesWithQtOnValidAndInvalidText()
{
    QRandomGenerator rng(949);
    for (int round = 0; round < 6000; ++round) {
        const QByteArray bytes = randomUtf8(rng, round % 2 == 1);
        QString expected;
        const bool expectedOk = qtStrictUtf8(bytes, expected);
        for (auto convert : {qv::utf8ToUtf16Strict, qv::utf8ToUtf16StrictScalar}) {
            QString got = QStringLiteral("stale");
            const bool ok = convert(bytes, got);
            QVERIFY2(ok == expectedOk, bytes.toHex(' ').constData());
            if (ok) {
                QVERIFY2(got == expected, bytes.toHex(' ').constData());
            }
        }
    }
}

void DataCodecTest::utf8KeepsNoncharactersAndBom()
{
    QString out;
    QVERIFY(qv::utf8ToUtf16Strict(QByteArray("\xEF\xBB\xBF"
                                             "a\xEF\xBF\xBE\xEF\xBF\xBF"),
                                  out));
    QCOMPARE(out, QStringLiteral("\uFEFFa\uFFFE\uFFFF"));
    QVERIFY(qv::utf8ToUtf16Strict(QByteArray(), out));
    QVERIFY(out.isEmpty());
}

QTEST_APPLESS_MAIN(DataCodecTest)
#include "tst_datacodec.moc"
