#include "minutefiles/datacodec.h"
#include "platform/memolines.h"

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

// Clean base64 of random bytes (every length mod 4, with or without "="
// padding) with one or two stray runs put in at every place, so that a run
// falls at every offset of a vector block, inside a group and between two.
QList<QByteArray> adversarialBase64()
{
    static const QList<QByteArray> runs{
        "=",    "==",           "\r\n", " ",      "\t\r\n  ",          "\x80",
        "\xFF", "\xEF\xBB\xBF", "\0",   "=\r\n=", QByteArray(70, '\n')};
    QRandomGenerator rng(1101);
    QList<QByteArray> out;
    for (int length : {0, 1, 2, 3, 47, 48, 49, 50, 95, 96, 97, 98, 190}) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char &c : bytes) {
            c = char(rng.bounded(256));
        }
        for (const QByteArray &clean :
             {bytes.toBase64(), bytes.toBase64(QByteArray::OmitTrailingEquals)}) {
            out += clean;
            for (qsizetype at = 0; at <= clean.size(); ++at) {
                const QByteArray &run = runs.at(rng.bounded(runs.size()));
                QByteArray one = clean;
                one.insert(at, run);
                out += one;
                // A second run further on in the same block.
                QByteArray two = one;
                two.insert(std::min(two.size(), at + run.size() + qsizetype(rng.bounded(40))),
                           runs.at(rng.bounded(runs.size())));
                out += two;
            }
        }
    }
    // Padding in the middle: two whole texts joined.
    out += QByteArray("QQ==QUI=QUJD") + QByteArray(100, 'A') + "=";
    out += QByteArray(200, '=') + QByteArray(130, 'z');
    return out;
}

// One base64 path: decodes in to out, which may be in itself.
using Base64Path = qv::Base64Result (*)(const char *, qsizetype, char *);
// One UTF-8 path's verdict on a text: valid or not.
using Utf8Path = bool (*)(const QByteArray &);

// Where the bounds found during the conversion first differ from the memo's
// own scan of the same text; empty when they agree.
QString boundsMismatch(const QByteArray &bytes)
{
    QString text;
    std::vector<qsizetype> bounds{7, 7, 7}; // stale bounds must go
    qv::LineBounds lines(bounds);
    if (!qv::utf8ToUtf16Strict(bytes, text, lines) || !lines.finished()) {
        return QStringLiteral("not converted with bounds");
    }
    if (text != QString::fromUtf8(bytes)) {
        return QStringLiteral("text differs");
    }
    qv::MemoLines memo;
    memo.setText(text); // shares text's storage: the views' places compare
    if (std::size_t(memo.count()) * 2 != bounds.size()) {
        return QStringLiteral("%1 lines, the memo finds %2")
            .arg(bounds.size() / 2)
            .arg(memo.count());
    }
    qsizetype live = 0;
    for (int k = 0; k < memo.count(); ++k) {
        const QStringView line = memo.lineView(k);
        const qsizetype start = line.data() - text.constData();
        if (start != bounds[std::size_t(k) * 2] ||
            start + line.size() != bounds[std::size_t(k) * 2 + 1]) {
            return QStringLiteral("line %1: [%2, %3), the memo finds [%4, %5)")
                .arg(k)
                .arg(bounds[std::size_t(k) * 2])
                .arg(bounds[std::size_t(k) * 2 + 1])
                .arg(start)
                .arg(start + line.size());
        }
        live += line.size();
    }
    if (live != lines.liveChars()) {
        return QStringLiteral("%1 units in lines, the memo counts %2")
            .arg(lines.liveChars())
            .arg(live);
    }
    return {};
}

// count characters cycled from pattern (a list of characters).
QString cycled(const QStringList &pattern, int count)
{
    QString out;
    for (int k = 0; k < count; ++k) {
        out += pattern[k % pattern.size()];
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Base64Path)
Q_DECLARE_METATYPE(Utf8Path)

class DataCodecTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void base64DecodersAgreeWithQt_data();
    void base64DecodersAgreeWithQt();
    void base64DecodeToSeparateBufferTellsHighBytes_data();
    void base64DecodeToSeparateBufferTellsHighBytes();
    void base64DecodesLongWrappedText();
    void isAsciiFindsAnyHighByte();
    void utf8AgreesWithQtOnValidAndInvalidText();
    void utf8KeepsNoncharactersAndBom();
    void utf8RejectsCharacterCutAtBlockEnd_data();
    void utf8RejectsCharacterCutAtBlockEnd();
    void lineBoundsFromConversionMatchTheMemoScan_data();
    void lineBoundsFromConversionMatchTheMemoScan();
};

void DataCodecTest::base64DecodersAgreeWithQt_data()
{
    QTest::addColumn<Base64Path>("decode");
    QTest::addColumn<bool>("available");
    QTest::newRow("fastest") << Base64Path(qv::base64Decode) << true;
    QTest::newRow("scalar") << Base64Path(qv::base64DecodeScalarPath) << true;
    QTest::newRow("AVX2") << Base64Path(qv::base64DecodeAvx2Path) << qv::base64HasAvx2();
    QTest::newRow("AVX-512 VBMI") << Base64Path(qv::base64DecodeAvx512VbmiPath)
                                  << qv::base64HasAvx512Vbmi();
}

void DataCodecTest::base64DecodersAgreeWithQt()
{
    QFETCH(Base64Path, decode);
    QFETCH(bool, available);
    if (!available) {
        QSKIP("the processor lacks this path");
    }
    auto check = [decode](const QByteArray &text) {
        QByteArray got = text;
        got.truncate(decode(got.constData(), got.size(), got.data()).size);
        return got == qtBase64(text);
    };
    QRandomGenerator rng(20250305);
    for (int round = 0; round < 4000; ++round) {
        const QByteArray text = noisyBase64(rng);
        QVERIFY2(check(text), text.toPercentEncoding().constData());
    }
    for (const QByteArray &text : adversarialBase64()) {
        QVERIFY2(check(text), text.toPercentEncoding().constData());
    }
}

void DataCodecTest::base64DecodeToSeparateBufferTellsHighBytes_data()
{
    base64DecodersAgreeWithQt_data();
}

void DataCodecTest::base64DecodeToSeparateBufferTellsHighBytes()
{
    QFETCH(Base64Path, decode);
    QFETCH(bool, available);
    if (!available) {
        QSKIP("the processor lacks this path");
    }
    QRandomGenerator rng(57);
    QList<QByteArray> texts = adversarialBase64();
    for (int round = 0; round < 2000; ++round) {
        texts += noisyBase64(rng);
    }
    for (const QByteArray &text : std::as_const(texts)) {
        QByteArray out(qv::base64DecodedBound(text.size()), Qt::Uninitialized);
        const qv::Base64Result r = decode(text.constData(), text.size(), out.data());
        out.truncate(r.size);
        QVERIFY2(out == qtBase64(text), text.toPercentEncoding().constData());
        QVERIFY2(r.sawHighByte == !qv::isAscii(text), text.toPercentEncoding().constData());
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
    QString reused; // one string for every round: its storage is reused
    for (int round = 0; round < 6000; ++round) {
        const QByteArray bytes = randomUtf8(rng, round % 2 == 1);
        QString expected;
        const bool expectedOk = qtStrictUtf8(bytes, expected);
        QVERIFY2(qv::isUtf8(bytes) == expectedOk, bytes.toHex(' ').constData());
        QVERIFY2(qv::isUtf8Scalar(bytes) == expectedOk, bytes.toHex(' ').constData());
        QVERIFY2(qv::isUtf8Avx2(bytes) == expectedOk, bytes.toHex(' ').constData());
        for (auto convert :
             {qv::utf8ToUtf16Strict, qv::utf8ToUtf16StrictSsse3, qv::utf8ToUtf16StrictScalar}) {
            QString got = QStringLiteral("stale");
            const bool ok = convert(bytes, got);
            QVERIFY2(ok == expectedOk, bytes.toHex(' ').constData());
            if (ok) {
                QVERIFY2(got == expected, bytes.toHex(' ').constData());
            }
        }
        if (qv::utf8ToUtf16Strict(bytes, reused)) {
            QVERIFY2(reused == expected, bytes.toHex(' ').constData());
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

void DataCodecTest::utf8RejectsCharacterCutAtBlockEnd_data()
{
    // Every path; one the processor lacks runs the next one down.
    QTest::addColumn<Utf8Path>("valid");
    QTest::newRow("check, fastest") << Utf8Path([](const QByteArray &b) { return qv::isUtf8(b); });
    QTest::newRow("check, AVX2") << Utf8Path([](const QByteArray &b) { return qv::isUtf8Avx2(b); });
    QTest::newRow("check, scalar")
        << Utf8Path([](const QByteArray &b) { return qv::isUtf8Scalar(b); });
    QTest::newRow("conversion, fastest") << Utf8Path([](const QByteArray &b) {
        QString out;
        return qv::utf8ToUtf16Strict(b, out);
    });
    QTest::newRow("conversion with line bounds, fastest") << Utf8Path([](const QByteArray &b) {
        QString out;
        std::vector<qsizetype> bounds;
        qv::LineBounds lines(bounds);
        return qv::utf8ToUtf16Strict(b, out, lines);
    });
    QTest::newRow("conversion, SSSE3") << Utf8Path([](const QByteArray &b) {
        QString out;
        return qv::utf8ToUtf16StrictSsse3(b, out);
    });
    QTest::newRow("conversion, scalar") << Utf8Path([](const QByteArray &b) {
        QString out;
        return qv::utf8ToUtf16StrictScalar(b, out);
    });
}

void DataCodecTest::utf8RejectsCharacterCutAtBlockEnd()
{
    // A two-, three- or four-byte character cut after its lead or after some
    // of its continuation bytes, its lead in each of the last three places of
    // the first or second 64-byte block (so also of a 32-byte one); then the
    // rest of the block in ASCII and an ASCII block, a block that starts with
    // a Hangul syllable, or the end of the text. The whole characters in the
    // same places must pass.
    QFETCH(Utf8Path, valid);
    const QList<QByteArray> whole{"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    const QList<QByteArray> follows{QByteArray(64, 'a'), QByteArray("\xEC\x82\xBC") + "a",
                                    QByteArray()};
    for (const QByteArray &character : whole) {
        for (qsizetype kept = 1; kept <= character.size(); ++kept) {
            const QByteArray piece = character.left(kept);
            for (qsizetype lead : {61, 62, 63, 125, 126, 127}) {
                for (const QByteArray &follow : follows) {
                    QByteArray text = QByteArray(lead, 'a') + piece;
                    if (!follow.isEmpty() && text.size() % 64 != 0) {
                        text += QByteArray(64 - text.size() % 64, 'a');
                    }
                    text += follow;
                    QString reference;
                    const bool expected = qtStrictUtf8(text, reference);
                    QCOMPARE(expected, kept == character.size()); // the case is what it says
                    QVERIFY2(valid(text) == expected, text.toHex(' ').constData());
                }
            }
        }
    }
}

void DataCodecTest::lineBoundsFromConversionMatchTheMemoScan_data()
{
    // Characters the text around the breaks is made of: each shifts the
    // places of the breaks among the 32-byte steps and the units differently
    // (two-, three- and four-byte characters, the last as surrogate pairs).
    QTest::addColumn<QStringList>("filler");
    QTest::newRow("ASCII") << QStringList{QStringLiteral("a")};
    QTest::newRow("two-byte") << QStringList{QStringLiteral("\u00E9")};
    QTest::newRow("Hangul") << QStringList{QStringLiteral("\uAC00")};
    QTest::newRow("ASCII and Hangul")
        << QStringList{QStringLiteral("a"), QStringLiteral("\uD55C"), QStringLiteral("b")};
    QTest::newRow("surrogate pairs")
        << QStringList{QStringLiteral("\U0001F600"), QStringLiteral("x")};
    QTest::newRow("Hangul and a surrogate pair")
        << QStringList{QStringLiteral("\uAC00"), QStringLiteral("\U00020000"), QStringLiteral("1")};
    QTest::newRow("dense breaks") << QStringList{QStringLiteral("a"), QStringLiteral("\r\n"),
                                                 QStringLiteral("\uAC00"), QStringLiteral("\n")};
}

void DataCodecTest::lineBoundsFromConversionMatchTheMemoScan()
{
    if (!qv::utf8ToUtf16HasAvx512()) {
        QSKIP("the processor lacks the path that finds the bounds");
    }
    QFETCH(QStringList, filler);
    const QStringList breaks{QStringLiteral("\n"),       QStringLiteral("\r"),
                             QStringLiteral("\r\n"),     QStringLiteral("\n\r"),
                             QStringLiteral("\r\r\n"),   QStringLiteral("\n\n"),
                             QStringLiteral("\r\n\r\n"), QStringLiteral("\r\n\n\r")};
    auto check = [](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        const QString mismatch = boundsMismatch(bytes);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch + QStringLiteral(" in ") +
                                                QString::fromLatin1(bytes.toHex())));
    };
    // A break at every place up to three 64-byte blocks in, a second one
    // 0 to 70 characters later, and after it nothing, one character or more
    // than a step: CR at the end of a step and LF at the start of the next,
    // a final line with and without a break, empty lines, lone CRs.
    for (int before = 0; before < 200; ++before) {
        for (const QString &brk : breaks) {
            for (int after : {0, 1, 31, 70}) {
                check(cycled(filler, before) + brk + cycled(filler, after));
                check(cycled(filler, before) + brk + cycled(filler, after) + brk);
            }
        }
    }
    QRandomGenerator rng(3107);
    QStringList pieces = filler;
    pieces << QStringLiteral("\r") << QStringLiteral("\n") << QStringLiteral("\r\n");
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int length = int(rng.bounded(400));
        for (int k = 0; k < length; ++k) {
            // Breaks in runs now and then, else mostly filler.
            text += rng.bounded(8) == 0 ? pieces[int(rng.bounded(qsizetype(pieces.size())))]
                                        : filler[int(rng.bounded(qsizetype(filler.size())))];
        }
        check(text);
    }
    check(QString());
    check(QStringLiteral("\r"));
    check(QStringLiteral("\n"));
    check(QStringLiteral("\r\n"));
    check(QString(100, u'\r') + QString(100, u'\n'));
}

QTEST_APPLESS_MAIN(DataCodecTest)
#include "tst_datacodec.moc"
