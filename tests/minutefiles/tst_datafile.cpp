/*
 * Exercises the minute data-file routines of qv through Qt Test: base64 decoding of .dat files,
 * loading their decoded text into a MemoLines memo, field splitting and substring search, writing
 * coded output, converting a folder of CSV files, probing whether a file is held, and hex dumping
 * to standard output. Each test writes its inputs into its own QTemporaryDir, so no test sees
 * another's files. LockHolder plays the part of another holder with an exclusive flock on a path.
 * StdoutCapture points descriptor 1 at a file so printed text can be compared. Data-driven tests
 * pair a _data slot that adds rows with a slot that fetches and checks each row.
 */
#include "minutefiles/datafile.h"
#include "platform/errors.h"
#include "platform/memolines.h"
#include "testenv.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace
{

// Error lines that loadDatFile appends to a memo start with this text; the tests match it as a
// prefix and then look for the detail after it.
const QString kErrorPrefix = QStringLiteral("파일 로드 중 오류 발생: ");

// Another holder of a data file: keeps it open with the exclusive lock, as the
// receiver does while it writes a file.
class LockHolder
{
public:
    explicit LockHolder(const QString &path)
    {
        // Read-only access is enough for flock, and O_CLOEXEC keeps the descriptor out of any
        // child process the test starts.
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        // LOCK_NB makes the attempt fail at once instead of waiting, so locked() is false when
        // open gave -1 for a missing file or when another open descriptor already holds the lock;
        // tests check locked() before relying on it.
        m_locked = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~LockHolder()
    {
        // Closing the descriptor is what drops the flock, so the lock lasts exactly as long as the
        // object; a failed open leaves -1 and nothing to close.
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // A copy would share the descriptor and close it a second time, dropping the lock while the
    // original still reports it held.
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;
    bool locked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};

// Redirects the process's standard output into a file while it lives.
class StdoutCapture
{
public:
    explicit StdoutCapture(const QString &path)
    {
        // C stdio is flushed first so that text buffered before the capture still reaches the old
        // output and does not land in the file.
        std::fflush(stdout);
        // A duplicate of the real standard output is kept so the destructor can put it back.
        m_saved = ::dup(STDOUT_FILENO);
        // Truncation makes each capture start from an empty file; once dup2 points descriptor 1 at
        // it, the extra descriptor is closed because descriptor 1 keeps the file open.
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~StdoutCapture()
    {
        // What was printed during the capture is flushed into the file before descriptor 1 is
        // pointed back at the saved original.
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

private:
    int m_saved = -1;
};

// Gives the raw content of a .dat file whose decoded text is the UTF-8 of the literal.
QByteArray b64(const char *utf8)
{
    return QByteArray(utf8).toBase64();
}

// The same seed gives the same n bytes, so a failing size repeats on every run; bounded(256)
// yields values 0 to 255, covering every byte value.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray out(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) {
        out[i] = char(rng.bounded(256));
    }
    return out;
}

} // namespace

// Each slot is one test case; Qt Test runs them in declaration order, and a _data slot feeds the
// slot of the same name without that suffix.
class DataFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodesBase64SkippingStrayCharacters_data();
    void decodesBase64SkippingStrayCharacters();
    void decodesWrittenFilesOfEverySizeAndBreaking();
    void loadsKeepTheirOwnTextsAcrossLaterLoads();

    void loadsDecodedTextAsLines_data();
    void loadsDecodedTextAsLines();
    void failedLoadKeepsLinesAndAddsErrorLine_data();
    void failedLoadKeepsLinesAndAddsErrorLine();
    void failedDecryptRaises();

    void posExFindsFromOffset_data();
    void posExFindsFromOffset();
    void splitsFieldsAtCommas_data();
    void splitsFieldsAtCommas();

    void writerBreaksAfterEvery76Characters_data();
    void writerBreaksAfterEvery76Characters();
    void writerReplacesOlderOutputAndRaisesOnFailure();

    void processCSVFilesCodesFolderIntoData();
    void processCSVFilesPassesOverFolderErrors();

    void isFileInUse_data();
    void isFileInUse();

    void debugDecryptedDataWritesHexLine();
};

// Each row pairs the raw content of a .dat file with the bytes decryptAndLoadFile must return; the
// rows show that line breaks, blanks, byte order marks, '=' and other characters outside the
// alphabet are dropped wherever they stand, and that a trailing group of one character yields no
// byte.
void DataFileTest::decodesBase64SkippingStrayCharacters_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray bom("\xEF\xBB\xBF");
    QTest::newRow("padded") << QByteArray("QUJDRA==") << QByteArray("ABCD");
    QTest::newRow("padding missing") << QByteArray("QUJDRA") << QByteArray("ABCD");
    QTest::newRow("one pad missing") << QByteArray("QUJDREU") << QByteArray("ABCDE");
    QTest::newRow("last group of one character gives nothing")
        << QByteArray("QUJDR") << QByteArray("ABC");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("crlf, lone lf and lone cr anywhere")
        << QByteArray("Q\r\nUJ\nD\rRA\r\n") << QByteArray("ABCD");
    QTest::newRow("blanks and tabs") << QByteArray(" QU JD\tRA = = ") << QByteArray("ABCD");
    QTest::newRow("bom before the text") << QByteArray(bom + "QUJDRA==") << QByteArray("ABCD");
    QTest::newRow("bom inside the text") << QByteArray("QUJ" + bom + "DRA==") << QByteArray("ABCD");
    // Worked: dropping both '=' runs leaves "QQQUI"; the full group "QQQU" gives 0x41 0x04 0x14
    // and the lone "I" gives nothing, hence three bytes.
    QTest::newRow("padding in the middle is skipped too")
        << QByteArray("QQ==QUI=") << QByteArray("\x41\x04\x14", 3);
    QTest::newRow("other punctuation skipped") << QByteArray("QU-JD.RA*") << QByteArray("ABCD");
    // U+0141 has the low 8 bits of "A", U+AC00 those of NUL, U+1F600 is a
    // surrogate pair whose low bytes are "=" and NUL.
    QTest::newRow("non-ascii character counts by its low 8 bits")
        << QByteArray("QUJ\xC5\x81") << QByteArray("\x41\x42\x40", 3);
    QTest::newRow("non-ascii characters outside the alphabet skipped")
        << QByteArray("QUJ\xEA\xB0\x80"
                      "DRA\xF0\x9F\x98\x80")
        << QByteArray("ABCD");
    // The base64 of the 256 bytes 0 through 255 in order, split across string pieces; the decoder
    // must give each byte value back unchanged.
    QTest::newRow("bytes of every value")
        << QByteArray(
               "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0"
               "+P0BB"
               "QkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+"
               "AgYKD"
               "hIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/"
               "wMHCw8TF"
               "xsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==")
        << [] {
               QByteArray all(256, Qt::Uninitialized);
               for (int i = 0; i < 256; ++i) {
                   all[i] = char(i);
               }
               return all;
           }();
}

void DataFileTest::decodesBase64SkippingStrayCharacters()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, bytes);
    // A fresh folder per row, removed with its files when the row ends.
    QTemporaryDir dir;
    const QString path = dir.filePath("B20250305_0910.dat");
    qvtest::writeFile(path, raw);
    QCOMPARE(qv::decryptAndLoadFile(path), bytes);
}

void DataFileTest::decodesWrittenFilesOfEverySizeAndBreaking()
{
    // The writer's output, and the same text broken at other widths, decode
    // back to the input for every length of last group.
    QTemporaryDir dir;
    const QString path = dir.filePath("x.dat");
    // Lengths 0 through 130 one by one cover every remainder of length modulo 3 many times; after
    // that the step of 37 gives 167, 204, 241 and 278 before passing 300.
    for (qsizetype n = 0; n <= 300; n += (n < 130 ? 1 : 37)) {
        // Seeding with n fixes each length's input between runs.
        const QByteArray input = randomBytes(n, quint32(n));
        // First the writer's own output is read back, then the plain base64 of the same input
        // broken at other widths.
        const QByteArray coded = qv::encodeDataFile(input);
        qvtest::writeFile(path, coded);
        QCOMPARE(qv::decryptAndLoadFile(path), input);

        const QByteArray plain = input.toBase64();
        for (int width : {1, 3, 5, 17, 64}) {
            QByteArray broken;
            for (qsizetype i = 0; i < plain.size(); i += width) {
                // Widths 1, 3, 5 and 17 end each piece with a bare LF and cut four-character
                // groups at every offset; width 64 ends pieces with CR LF and a blank, so the
                // decoder has to skip all three.
                broken += plain.mid(i, width) + (width % 2 ? "\n" : "\r\n ");
            }
            qvtest::writeFile(path, broken);
            // QVERIFY2 reports the length and width of a failing case, which a plain comparison
            // would not show.
            QVERIFY2(qv::decryptAndLoadFile(path) == input,
                     qPrintable(QStringLiteral("n=%1 width=%2").arg(n).arg(width)));
        }
    }
}

void DataFileTest::loadsKeepTheirOwnTextsAcrossLaterLoads()
{
    // Loads reuse buffers from file to file: what one load gave a memo or a
    // caller must not change with the next, larger or smaller, file.
    QTemporaryDir dir;
    QStringList paths;
    QList<QByteArray> texts;
    // Even k writes 3000 lines and odd k 40, so files alternate large and small and every load
    // follows one of the other size.
    for (int k = 0; k < 4; ++k) {
        QByteArray text;
        for (int i = 0; i < (k % 2 == 0 ? 3000 : 40); ++i) {
            text +=
                QStringLiteral("%1,%2,종목%3,%4\r\n").arg(k).arg(i, 6).arg(i).arg(i * k).toUtf8();
        }
        texts += text;
        paths += dir.filePath(QStringLiteral("B20250305_091%1.dat").arg(k));
        qvtest::writeFile(paths.last(), qv::encodeDataFile(text));
    }
    // A raw text that is not plain ASCII goes through the second decoding.
    qvtest::writeFile(paths[1], "\xEF\xBB\xBF" + qv::encodeDataFile(texts[1]));

    // One memo per file, so after all four loads the earlier memos are checked too, catching text
    // that a later load changed.
    QList<qv::MemoLines> memos(paths.size());
    QList<QByteArray> decrypted;
    // Both loaders run on each file before the next file is read, and all results are compared
    // only once every load is done.
    for (int k = 0; k < paths.size(); ++k) {
        qv::loadDatFile(paths[k], memos[k]);
        decrypted += qv::decryptAndLoadFile(paths[k]);
    }
    for (int k = 0; k < paths.size(); ++k) {
        QCOMPARE(decrypted[k], texts[k]);
        QCOMPARE(memos[k].text(), QString::fromUtf8(texts[k]));
    }
    // One memo loaded again and again holds the last file only.
    qv::MemoLines memo;
    // Three rounds over big, small, big and small files make one memo shrink and grow again and
    // again; each load must replace its whole text.
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < paths.size(); ++k) {
            qv::loadDatFile(paths[k], memo);
            QCOMPARE(memo.text(), QString::fromUtf8(texts[k]));
        }
    }
}

// Rows pair the raw file with the lines a successful load leaves: an empty file or one of only
// breaks gives no lines, a final break adds no empty line but an empty line before it stays, and
// CR, LF and CR LF each end a line.
void DataFileTest::loadsDecodedTextAsLines_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QStringList>("lines");

    const QString title = QStringLiteral("시간,종목코드,종목명,횟수");
    QTest::newRow("empty file leaves memo empty") << QByteArray() << QStringList{};
    QTest::newRow("only breaks in the base64") << QByteArray("\r\n\r\n") << QStringList{};
    QTest::newRow("title only") << b64("시간,종목코드,종목명,횟수") << QStringList{title};
    QTest::newRow("title only with final break")
        << b64("시간,종목코드,종목명,횟수\r\n") << QStringList{title};
    QTest::newRow("records after title")
        << b64("시간,종목코드,종목명,횟수\r\n091000,005930,삼성전자,120\r\n091002,000660,"
               "에스케이하이닉스,7\r\n")
        << QStringList{title, "091000,005930,삼성전자,120", "091002,000660,에스케이하이닉스,7"};
    QTest::newRow("lf and lone cr breaks") << b64("a\nb\rc") << QStringList{"a", "b", "c"};
    QTest::newRow("empty line before final break kept") << b64("a\r\n\r\n") << QStringList{"a", ""};
    QTest::newRow("bom of decoded text kept as first character")
        << b64("\xEF\xBB\xBF시간,코드\r\nx") << QStringList{QStringLiteral("\uFEFF시간,코드"), "x"};
    // "abé" is valid UTF-8 alone; the stray 0xBB makes the whole text CP949,
    // where C3 A9 reads "챕" and BB EF BC BA "삼성".
    QTest::newRow("invalid utf-8 reads whole text in legacy code page")
        << QByteArray("ab\xC3\xA9\r\n\xBB\xEF\xBC\xBA").toBase64() << QStringList{"ab챕", "삼성"};
    QTest::newRow("undefined legacy pair keeps the line break after it")
        << QByteArray("\xA2\xE8\ny").toBase64() << QStringList{QStringLiteral("\uFFFD\uFFFD"), "y"};
    QTest::newRow("legacy text ending in a cut lead byte")
        << QByteArray("ab\r\n\xB0").toBase64() << QStringList{"ab", QStringLiteral("\uFFFD")};
    QTest::newRow("truncated utf-8 sequence at the end falls back")
        << QByteArray("a\r\n\xEC\x82").toBase64()
        << QStringList{"a", QStringLiteral("\uFFFD\uFFFD")};
    QTest::newRow("utf-8 encoded surrogate falls back")
        << QByteArray("\xED\xA0\x80").toBase64()
        << QStringList{QStringLiteral("\uFFFD\uFFFD\uFFFD")};
    QTest::newRow("overlong utf-8 falls back")
        << QByteArray("\xC0\xAF").toBase64() << QStringList{QStringLiteral("유")};
    QTest::newRow("four-byte utf-8 is one character")
        << QByteArray("\xF0\x9F\x98\x80,1").toBase64()
        << QStringList{QStringLiteral("\U0001F600,1")};
    // Long texts with lines of every length up to past two 64-unit blocks and
    // every kind of break, so breaks fall on every place of the loader's
    // steps (a CR ending one, its LF starting the next); the lines expected
    // are the memo's own scan of the text.
    const QStringList breaks{"\r\n", "\r", "\n", "\n\r", "\r\r\n"};
    // Fillers are cycled by position within a line: a one-character ASCII line, Hangul mixed with
    // a digit, and a piece that is a surrogate pair, so a line's UTF-16 length differs from its
    // character count.
    const QList<QStringList> fillers{{"a"}, {"시", "1", "삼"}, {"\U0001F600", "성", ","}};
    const QStringList names{"long texts, ASCII lines", "long texts, Hangul lines",
                            "long texts, surrogate pairs among Hangul"};
    for (int f = 0; f < fillers.size(); ++f) {
        QString text;
        // Lines get lengths 0 to 139, and the break kind cycles by length, so each of the five
        // kinds follows many line lengths.
        for (int length = 0; length < 140; ++length) {
            for (int k = 0; k < length; ++k) {
                text += fillers[f][k % fillers[f].size()];
            }
            text += breaks[length % breaks.size()];
        }
        text += fillers[f][0]; // a last line without a break
        qv::MemoLines scanned;
        // The expected list comes from MemoLines::setText on the same text, so the loader is held
        // to the memo's own line splitting rather than to a hand-written list.
        scanned.setText(text);
        // The raw file is the base64 of the text's UTF-8, the form the writer produces.
        QTest::newRow(qPrintable(names[f])) << text.toUtf8().toBase64() << scanned.toStringList();
    }
}

void DataFileTest::loadsDecodedTextAsLines()
{
    QFETCH(QByteArray, raw);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath("S20250305_0910.dat");
    qvtest::writeFile(path, raw);
    // A file loaded before leaves its bytes in the reused buffer past this
    // file's end: ones that would end a cut lead byte as "가".
    const QString before = dir.filePath("B20250305_0910.dat");
    // The earlier file decodes to this row's text plus four extra bytes, so it is longer than this
    // file and fills the buffer past where this file's text ends.
    qvtest::writeFile(before,
                      QByteArray(QByteArray::fromBase64(raw) + "\xA1\xA1\xA1\xA1").toBase64());

    qv::MemoLines memo;
    qv::loadDatFile(before, memo);
    // These added lines must be gone after the next load: the expected list has none of them, so a
    // successful load replaces the memo's whole content.
    memo.add("earlier");
    memo.add("lines");
    qv::loadDatFile(path, memo);
    QCOMPARE(memo.toStringList(), lines);
    // lineView is compared line by line as well as toStringList, so both ways of reading a line
    // must agree.
    for (int i = 0; i < lines.size(); ++i) {
        QCOMPARE(memo.lineView(i), QStringView(lines.at(i)));
    }
}

// Each row makes one kind of failing load: a missing file, a file another holder has locked, raw
// content that is not valid UTF-8 or ends in a cut sequence, and a folder in the file's place;
// messagePart is a piece the error line must contain.
void DataFileTest::failedLoadKeepsLinesAndAddsErrorLine_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("lockIt");
    QTest::addColumn<QString>("messagePart");

    QTest::newRow("missing file") << "B20250305_0911.dat" << QByteArray() << false
                                  << "B20250305_0911.dat";
    QTest::newRow("file in use") << "x.dat" << b64("a\r\nb") << true << "used by another process";
    QTest::newRow("raw file not utf-8")
        << "x.dat" << QByteArray("QUJD\xFFRA==") << false << "Unicode";
    QTest::newRow("raw file with truncated utf-8")
        << "x.dat" << QByteArray("QUJD\xEA\xB0") << false << "Unicode";
    QTest::newRow("folder instead of file") << "Data" << QByteArray() << false << "Data";
}

void DataFileTest::failedLoadKeepsLinesAndAddsErrorLine()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, raw);
    QFETCH(bool, lockIt);
    QFETCH(QString, messagePart);

    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    // The row named "Data" gets a folder; other rows with empty raw content write nothing, which
    // is how the missing file stays missing.
    if (fileName == QLatin1String("Data")) {
        QVERIFY(QDir(dir.path()).mkdir(fileName));
    } else if (!raw.isEmpty()) {
        qvtest::writeFile(path, raw);
    }
    // optional lets the lock exist only for the locking row and be dropped with reset() before the
    // second half of the test.
    std::optional<LockHolder> holder;
    if (lockIt) {
        holder.emplace(path);
        QVERIFY(holder->locked());
    }

    qv::MemoLines memo;
    // setText gives two lines, since the final break adds none, and add makes a third; a failed
    // load must keep all three and append only its error line, hence count 4.
    memo.setText("title\r\nrow 1\r\n");
    memo.add("added");
    qv::loadDatFile(path, memo);
    QCOMPARE(memo.count(), 4);
    QCOMPARE(memo.line(0), QStringLiteral("title"));
    QCOMPARE(memo.line(1), QStringLiteral("row 1"));
    QCOMPARE(memo.line(2), QStringLiteral("added"));
    const QString error = memo.line(3);
    QVERIFY2(error.startsWith(kErrorPrefix) && error.contains(messagePart), qPrintable(error));

    // The error line comes after the lines of an earlier successful load, too.
    holder.reset();
    // The good load replaces the memo with the two lines "h" and "r"; the load of a path that does
    // not exist then appends its error as a third line instead of clearing them.
    const QString good = dir.filePath("good.dat");
    qvtest::writeFile(good, b64("h\r\nr"));
    qv::loadDatFile(good, memo);
    qv::loadDatFile(path + QStringLiteral(".gone"), memo);
    QCOMPARE(memo.count(), 3);
    QCOMPARE(memo.line(1), QStringLiteral("r"));
    QVERIFY(memo.line(2).startsWith(kErrorPrefix));
}

void DataFileTest::failedDecryptRaises()
{
    QTemporaryDir dir;
    // decryptAndLoadFile throws qv::Error where loadDatFile writes an error line into the memo:
    // here for a missing file and for raw content holding the byte 0x80, which is not valid UTF-8.
    QVERIFY_THROWS_EXCEPTION(qv::Error, qv::decryptAndLoadFile(dir.filePath("missing.dat")));
    const QString path = dir.filePath("bad.dat");
    qvtest::writeFile(path, "QU\x80JD");
    QVERIFY_THROWS_EXCEPTION(qv::Error, qv::decryptAndLoadFile(path));
}

// posEx gives the 1-based position of sub in s, searching from the 1-based offset, and 0 when
// there is no match; an offset below 1 or past the end, an empty text, or a sub longer than what
// remains also give 0. Matching is case-sensitive, and in the Hangul row the comma after two
// syllables is at 3.
void DataFileTest::posExFindsFromOffset_data()
{
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("pos");

    QTest::newRow("first character") << "a"
                                     << "abc" << 1 << 1;
    QTest::newRow("at or after offset") << "b"
                                        << "abab" << 3 << 4;
    QTest::newRow("at the offset itself") << "b"
                                          << "abab" << 2 << 2;
    QTest::newRow("last position") << "c"
                                   << "abc" << 3 << 3;
    QTest::newRow("longer substring") << "ab"
                                      << "xxab" << 1 << 3;
    QTest::newRow("offset zero") << "a"
                                 << "abc" << 0 << 0;
    QTest::newRow("negative offset") << "a"
                                     << "abc" << -5 << 0;
    QTest::newRow("offset past the end") << "c"
                                         << "abc" << 4 << 0;
    QTest::newRow("empty text") << ","
                                << "" << 1 << 0;
    QTest::newRow("substring longer than the rest") << "bcd"
                                                    << "abc" << 2 << 0;
    QTest::newRow("case counts") << "A"
                                 << "abc" << 1 << 0;
    QTest::newRow("not present") << ","
                                 << "abc" << 1 << 0;
    QTest::newRow("hangul") << ","
                            << "삼성,1" << 1 << 3;
}

void DataFileTest::posExFindsFromOffset()
{
    QFETCH(QString, sub);
    QFETCH(QString, s);
    QFETCH(int, offset);
    QFETCH(int, pos);
    QCOMPARE(qv::posEx(sub, s, offset), pos);
}

// Fields are cut at every comma with no quoting and no trimming; one trailing comma yields no
// empty last field, so "a,b," gives two fields while "a,b,," gives three, and a lone comma gives
// one empty field.
void DataFileTest::splitsFieldsAtCommas_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("three fields") << "a,b,c" << QStringList{"a", "b", "c"};
    QTest::newRow("empty middle field") << "a,,b" << QStringList{"a", "", "b"};
    QTest::newRow("leading comma") << ",a" << QStringList{"", "a"};
    QTest::newRow("one trailing comma adds nothing") << "a,b," << QStringList{"a", "b"};
    QTest::newRow("two trailing commas add one empty") << "a,b,," << QStringList{"a", "b", ""};
    QTest::newRow("comma alone") << "," << QStringList{""};
    QTest::newRow("blanks kept") << " a , b" << QStringList{" a ", " b"};
    QTest::newRow("quotes are ordinary") << "\"a,b\",c" << QStringList{"\"a", "b\"", "c"};
    QTest::newRow("record") << "091000,005930,삼성전자,120"
                            << QStringList{"091000", "005930", "삼성전자", "120"};
}

void DataFileTest::splitsFieldsAtCommas()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QStringList got;
    // splitFields yields QStringView fields; each is copied into a QString for the comparison.
    for (QStringView f : qv::splitFields(line)) {
        got << f.toString();
    }
    QCOMPARE(got, fields);
}

// Lines hold 76 characters, the code of 57 bytes. Worked: 56 bytes make 19 groups, 76 characters
// ending in one '='; 57 bytes give 76 characters plus CR LF, 78; 58 bytes add two characters and
// "==" after the break, 82; 114 bytes end both lines with CR LF, 156; 113 bytes, 57 plus 56, give
// 76+2+76 = 154 with no final break; 116 give 152 characters, two breaks and one padded group,
// 160.
void DataFileTest::writerBreaksAfterEvery76Characters_data()
{
    QTest::addColumn<int>("inputSize");
    QTest::addColumn<int>("outputSize");
    QTest::addColumn<QByteArray>("ending");

    QTest::newRow("empty input, empty file") << 0 << 0 << QByteArray();
    QTest::newRow("one byte") << 1 << 4 << QByteArray("==");
    QTest::newRow("two bytes") << 2 << 4 << QByteArray("=");
    QTest::newRow("56 bytes, padded group fills the line, no break") << 56 << 76 << QByteArray("=");
    QTest::newRow("57 bytes, full line and break") << 57 << 78 << QByteArray("\r\n");
    QTest::newRow("58 bytes, break then two characters and padding")
        << 58 << 82 << QByteArray("\r\n");
    QTest::newRow("114 bytes, two full lines") << 114 << 156 << QByteArray("\r\n");
    QTest::newRow("113 bytes, second line filled by padded group") << 113 << 154 << QByteArray("=");
    QTest::newRow("116 bytes") << 116 << 160 << QByteArray("=");
}

void DataFileTest::writerBreaksAfterEvery76Characters()
{
    QFETCH(int, inputSize);
    QFETCH(int, outputSize);
    QFETCH(QByteArray, ending);

    QTemporaryDir dir;
    const QByteArray input = randomBytes(inputSize, 7);
    qvtest::writeFile(dir.filePath("in.csv"), input);
    // The writer reads the input from a file and writes the coded form to another, so its output
    // is read back from disk.
    qv::encryptAndSaveFile(dir.filePath("in.csv"), dir.filePath("out.dat"));
    const QByteArray out = qvtest::readFile(dir.filePath("out.dat"));

    QCOMPARE(out.size(), outputSize);
    // The file output must match encodeDataFile byte for byte, breaks included.
    QCOMPARE(out, qv::encodeDataFile(input));
    // For 58 bytes the output ends with the padded last group, and its only break stands right
    // after the first 76 characters.
    if (inputSize == 58) {
        QVERIFY(out.endsWith("=="));
        QCOMPARE(out.indexOf("\r\n"), 76);
    } else {
        QVERIFY(out.endsWith(ending));
    }
    // Splitting at LF leaves the CR on each piece, so every piece but the last has 77 bytes; when
    // the output ends with CR LF the last piece is empty.
    const QList<QByteArray> lines = out.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QCOMPARE(lines[i].size(), 77); // 76 characters and the CR
    }
    // Qt's decoder, which skips the breaks, gives back the input as well.
    QCOMPARE(QByteArray::fromBase64(out), input);
}

void DataFileTest::writerReplacesOlderOutputAndRaisesOnFailure()
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.csv");
    const QString out = dir.filePath("out.dat");
    qvtest::writeFile(in, "ab");
    // The older 500-byte output must be truncated, not written over in place, so only the four
    // characters for "ab" remain.
    qvtest::writeFile(out, QByteArray(500, 'x'));
    qv::encryptAndSaveFile(in, out);
    QCOMPARE(qvtest::readFile(out), QByteArray("YWI="));

    // Each failure throws qv::Error: a missing input, a missing output folder, and either file
    // locked by another holder.
    QVERIFY_THROWS_EXCEPTION(qv::Error, qv::encryptAndSaveFile(dir.filePath("none.csv"), out));
    QVERIFY_THROWS_EXCEPTION(qv::Error,
                             qv::encryptAndSaveFile(in, dir.filePath("no/folder/out.dat")));
    {
        LockHolder holder(in);
        QVERIFY(holder.locked());
        QVERIFY_THROWS_EXCEPTION(qv::Error, qv::encryptAndSaveFile(in, out));
    }
    {
        // An output that another holder uses is left as it is.
        LockHolder holder(out);
        QVERIFY(holder.locked());
        QVERIFY_THROWS_EXCEPTION(qv::Error, qv::encryptAndSaveFile(in, out));
        // The locked output keeps the content of the last good write.
        QCOMPARE(qvtest::readFile(out), QByteArray("YWI="));
    }
}

void DataFileTest::processCSVFilesCodesFolderIntoData()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("csv");
    const QByteArray a = "시간,종목코드\r\n0910,005930\r\n";
    qvtest::writeFile(root + "/B20250305_0910.csv", a);
    qvtest::writeFile(root + "/upper.CSV", "u");
    qvtest::writeFile(root + "/two.points.csv", "tp");
    qvtest::writeFile(root + "/busy.csv", "busy");
    qvtest::writeFile(root + "/note.txt", "n");
    qvtest::writeFile(root + "/sub/deep.csv", "d");
    // The older output is longer than the new one, so comparing the whole file checks that it was
    // replaced rather than partly written over.
    qvtest::writeFile(root + "/Data/B20250305_0910.dat", "older and longer output");

    LockHolder holder(root + "/busy.csv");
    QVERIFY(holder.locked());
    qv::processCSVFiles(root + "/"); // a trailing separator gets no second one

    // Only top-level .csv files, matched in any letter case, become .dat files in Data: the locked
    // busy.csv is passed over, note.txt and sub/deep.csv are left out, and only the last extension
    // is replaced, as two.points.dat shows.
    const QDir data(root + "/Data");
    QCOMPARE(data.entryList(QDir::Files, QDir::Name),
             (QStringList{"B20250305_0910.dat", "two.points.dat", "upper.dat"}));
    QCOMPARE(qvtest::readFile(data.filePath("B20250305_0910.dat")), qv::encodeDataFile(a));
    QCOMPARE(qvtest::readFile(data.filePath("two.points.dat")), QByteArray("dHA="));
    // Sources stay where they were after coding.
    QVERIFY(QFile::exists(root + "/B20250305_0910.csv"));
    // The subfolder gets no Data folder of its own, so it is not searched.
    QVERIFY(!QFile::exists(root + "/sub/Data"));

    // Without the trailing separator, and creating the output folder.
    QVERIFY(QDir(root + "/Data").removeRecursively());
    qv::processCSVFiles(root);
    QVERIFY(QFile::exists(root + "/Data/upper.dat"));
}

void DataFileTest::processCSVFilesPassesOverFolderErrors()
{
    QTemporaryDir dir;
    // A folder that does not exist is no error, and nothing is created in its place.
    qv::processCSVFiles(dir.filePath("none"));
    QVERIFY(!QFile::exists(dir.filePath("none")));

    // An output folder that cannot be made: a file stands in its place.
    qvtest::writeFile(dir.filePath("csv/a.csv"), "a");
    qvtest::writeFile(dir.filePath("csv/Data"), "");
    // When Data exists as a file and cannot become a folder, the call returns without throwing and
    // the file is left as it was.
    qv::processCSVFiles(dir.filePath("csv"));
    QVERIFY(QFileInfo(dir.filePath("csv/Data")).isFile());

    // The one error passed on: a folder text no path can hold.
    QVERIFY_THROWS_EXCEPTION(qv::Error, qv::processCSVFiles(dir.filePath("csv") + QChar(0) + "x"));
}

// Only a free regular file counts as not in use; a missing path, a folder and a file another
// holder has locked all give true.
void DataFileTest::isFileInUse_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("inUse");
    QTest::newRow("free file") << "free" << false;
    QTest::newRow("missing file") << "missing" << true;
    QTest::newRow("held by another") << "locked" << true;
    QTest::newRow("folder") << "folder" << true;
}

void DataFileTest::isFileInUse()
{
    QFETCH(QString, kind);
    QFETCH(bool, inUse);
    QTemporaryDir dir;
    const QString path = dir.filePath("f.csv");
    std::optional<LockHolder> holder;
    // The path is made a folder, a written file, or left absent, according to the row's kind.
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir("f.csv"));
    } else if (kind != QLatin1String("missing")) {
        qvtest::writeFile(path, "x");
    }
    if (kind == QLatin1String("locked")) {
        holder.emplace(path);
        QVERIFY(holder->locked());
    }
    QCOMPARE(qv::isFileInUse(path), inUse);
    if (kind == QLatin1String("free")) {
        // The test leaves no lock behind.
        LockHolder after(path);
        // The fresh exclusive lock succeeds only if isFileInUse released any lock it took on the
        // file.
        QVERIFY(after.locked());
    }
}

void DataFileTest::debugDecryptedDataWritesHexLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("stdout.txt");
    {
        // The capture lives only inside this block, so by the read below its destructor has
        // flushed stdout and restored descriptor 1.
        StdoutCapture capture(path);
        // Each byte is printed as two upper-case hex digits and a space after the fixed prefix,
        // then a newline; an empty array prints the prefix and the newline alone.
        qv::debugDecryptedData(QByteArray("\x00\x0A\xAB\xFF", 4));
        qv::debugDecryptedData(QByteArray());
    }
    QCOMPARE(QString::fromUtf8(qvtest::readFile(path)),
             QStringLiteral("복호화된 데이터 (Hex): 00 0A AB FF \n복호화된 데이터 (Hex): \n"));
}

QTEST_GUILESS_MAIN(DataFileTest)
#include "tst_datafile.moc"
