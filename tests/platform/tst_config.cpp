#include "platform/config.h"
#include "platform/errors.h"
#include "testenv.h"

#include <QTemporaryDir>
#include <QTest>

using qvtest::ConfigKeys;
using qvtest::utf16;

// The configuration file gives the program each value exactly as written,
// or stops the start with a message that names what it cannot use.
class ConfigTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }
    void valueReachesTheProgramAsWritten_data();
    void valueReachesTheProgramAsWritten();
    void namesMatchInAnyLetterCase();
    void utf16FileWithItsMarkIsRead_data();
    void utf16FileWithItsMarkIsRead();
    void unreadableFileIsNamed_data();
    void unreadableFileIsNamed();
    void codePageIsCheckedAtTheStart_data();
    void codePageIsCheckedAtTheStart();

private:
    QString path() const { return m_dir.filePath(QStringLiteral("quorvent.ini")); }
    // The error Config::load raises on the file at path(); empty when none.
    QString loadError() const;
    QTemporaryDir m_dir;
};

namespace
{

const QString kSupply =
    QStringLiteral(". Put quorvent.ini beside the program or set QUORVENT_CONFIG to the path of a "
                   "configuration file; quorvent.ini.example lists every key.");

} // namespace

QString ConfigTest::loadError() const
{
    try {
        qv::Config::load(path());
    } catch (const qv::Error &e) {
        return e.message();
    }
    return {};
}

void ConfigTest::valueReachesTheProgramAsWritten_data()
{
    QTest::addColumn<QByteArray>("written"); // after "key="
    QTest::addColumn<QString>("value");
    QTest::newRow("comma") << QByteArray("a,b,c") << "a,b,c";
    QTest::newRow("backslashes") << QByteArray(R"(/etc/ssl/my\certs\n.pem)")
                                 << R"(/etc/ssl/my\certs\n.pem)";
    QTest::newRow("quotes") << QByteArray(R"("quoted" and 'single')") << R"("quoted" and 'single')";
    QTest::newRow("enclosing quotes") << QByteArray(R"("x")") << R"("x")";
    QTest::newRow("semicolon and hash inside") << QByteArray("a;b #c") << "a;b #c";
    QTest::newRow("leading semicolon") << QByteArray(";x") << ";x";
    QTest::newRow("at sign first") << QByteArray("@Variant(x)") << "@Variant(x)";
    QTest::newRow("equals signs") << QByteArray("k=v==") << "k=v==";
    QTest::newRow("outer blanks trimmed, inner kept") << QByteArray(" \t a  b \t ") << "a  b";
    QTest::newRow("all of them") << QByteArray(R"( ,\"";#@= )") << R"(,\"";#@=)";
    QTest::newRow("UTF-8") << QByteArray("\xED\x82\xA4,\xEA\xB0\x92") << QStringLiteral("키,값");
}

void ConfigTest::valueReachesTheProgramAsWritten()
{
    QFETCH(QByteArray, written);
    QFETCH(QString, value);
    const ConfigKeys keys = qvtest::requiredConfigKeys() + ConfigKeys{{"sms/endpoint", written},
                                                                      {"sms/api_secret", written},
                                                                      {"sms/ca_file", written},
                                                                      {"fileserver/host", written}};
    qvtest::writeConfig(path(), keys);
    const qv::Config c = qv::Config::load(path());
    QCOMPARE(c.smsEndpoint, value);
    QCOMPARE(c.smsApiSecret, value);
    QCOMPARE(c.smsCaFile, value);
    QCOMPARE(c.fileServerHost, value);
}

void ConfigTest::namesMatchInAnyLetterCase()
{
    QByteArray text = "[DATABASE]\n";
    for (int i = 1; i <= 7; ++i) {
        text +=
            (i % 2 ? "LINE" : "Line") + QByteArray::number(i) + "=l" + QByteArray::number(i) + "\n";
    }
    text += "[Notice]\nHost=notice.test:8080\n[FileServer]\nPORT=6001\n[SMS]\nApi_Secret=s\n"
            "[Legacy]\nCodePage=cp949\n";
    qvtest::writeFile(path(), text);
    const qv::Config c = qv::Config::load(path());
    QCOMPARE(c.dbConnectionLines, (QStringList{"l1", "l2", "l3", "l4", "l5", "l6", "l7"}));
    QCOMPARE(c.noticeHost, QStringLiteral("notice.test:8080"));
    QCOMPARE(c.fileServerPort, quint16(6001));
    QCOMPARE(c.smsApiSecret, QStringLiteral("s"));
    QCOMPARE(c.legacyCodePage, QStringLiteral("cp949"));
}

void ConfigTest::utf16FileWithItsMarkIsRead_data()
{
    QTest::addColumn<QByteArray>("mark"); // empty: UTF-8 with its signature
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE");
    QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF");
    QTest::newRow("UTF-8 with signature") << QByteArray();
}

void ConfigTest::utf16FileWithItsMarkIsRead()
{
    QFETCH(QByteArray, mark);
    const ConfigKeys required = qvtest::requiredConfigKeys();
    qvtest::writeConfig(path(), ConfigKeys{{"sms/api_secret", "\xED\x82\xA4 ,x"}} + required);
    const QString text = QString::fromUtf8(qvtest::readFile(path())).replace("\n", "\r\n");
    qvtest::writeFile(path(), mark.isEmpty() ? "\xEF\xBB\xBF" + text.toUtf8() : utf16(mark, text));
    const qv::Config c = qv::Config::load(path());
    QCOMPARE(c.smsApiSecret, QStringLiteral("키 ,x"));
    QCOMPARE(c.noticeHost.toUtf8(), required.last().second);
}

void ConfigTest::unreadableFileIsNamed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason"); // after "cannot be read: "
    const QString encoding =
        QStringLiteral("it is neither UTF-8 nor UTF-16 with a byte order mark");
    const auto notAnyLine = [](int line) {
        return QStringLiteral("line %1 is neither a [section] header, a key=value line, a comment "
                              "nor blank")
            .arg(line);
    };
    QTest::newRow("CP949, not UTF-8") << QByteArray("[notice]\nhost=\xB1\xE8\n") << encoding;
    QTest::newRow("UTF-16 without its mark")
        << utf16(QByteArray(), "[notice]\nhost=x\n") << encoding;
    QTest::newRow("UTF-16 with an odd last byte") << utf16("\xFF\xFE", "[notice]\nhost=x\n") + "\n"
                                                  << encoding;
    QTest::newRow("line without =")
        << QByteArray("; quorvent\n[notice]\r\nhost=x\r\n\r\nport 8080\n") << notAnyLine(5);
    QTest::newRow("key without a name") << QByteArray("[notice]\n=x\n") << notAnyLine(2);
    QTest::newRow("key before any section")
        << QByteArray("# quorvent\nhost=x\n[notice]\n")
        << QStringLiteral("line 2 is a key=value line before any [section] header");
    QTest::newRow("UTF-16 with an unpaired surrogate")
        << utf16("\xFF\xFE", QStringLiteral("[notice]\nhost=x") + QChar(0xDC00) + "\n") << encoding;
    // The lines before the one named are read: a blank before ";" or "[", and
    // a signature EF BB BF starting a later line (a joined file), change nothing.
    QTest::newRow("indented comment read, a later line not")
        << QByteArray("  ; note\n[notice]\nport 8080\n") << notAnyLine(3);
    QTest::newRow("indented section read, a later line not")
        << QByteArray("  [notice]\r\nhost=x\r\nport 8080\r\n") << notAnyLine(3);
    QTest::newRow("signature starting line 2 read, a later line not")
        << QByteArray("[notice]\n\xEF\xBB\xBF[sms]\nport 8080\n") << notAnyLine(3);
}

void ConfigTest::unreadableFileIsNamed()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    qvtest::writeFile(path(), text);
    QCOMPARE(loadError(), "Configuration file " + path() + " cannot be read: " + reason + kSupply);
}

void ConfigTest::codePageIsCheckedAtTheStart_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QString>("problem"); // after "= '<code page>' "; empty: accepted
    const QString unknown = QStringLiteral("is not a code page this system can decode");
    const QString stateful = QStringLiteral("is a code page with shift states (escape or shift "
                                            "sequences), which the program cannot decode");
    QTest::newRow("CP949") << QByteArray("CP949") << QString();
    QTest::newRow("lower case") << QByteArray("cp949") << QString();
    QTest::newRow("EUC-JP") << QByteArray("EUC-JP") << QString();
    QTest::newRow("Latin-1") << QByteArray("ISO-8859-1") << QString();
    QTest::newRow("unknown") << QByteArray("NOPE-1") << unknown;
    QTest::newRow("ISO-2022-KR") << QByteArray("ISO-2022-KR") << stateful;
    QTest::newRow("ISO-2022-JP") << QByteArray("ISO-2022-JP") << stateful;
    QTest::newRow("UTF-7") << QByteArray("UTF-7") << stateful;
}

void ConfigTest::codePageIsCheckedAtTheStart()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QString, problem);
    qvtest::writeConfig(path(),
                        qvtest::requiredConfigKeys() + ConfigKeys{{"legacy/codepage", codePage}});
    QCOMPARE(loadError(), problem.isEmpty()
                              ? QString()
                              : "Configuration file " + path() + ": [legacy] codepage = '" +
                                    codePage + "' " + problem);
}

QTEST_GUILESS_MAIN(ConfigTest)
#include "tst_config.moc"
