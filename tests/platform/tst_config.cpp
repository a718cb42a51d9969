/*
 * Checks qv::Config::load against configuration files written into a temporary folder: values
 * arrive as written apart from outer blanks, section and key names match in any letter case,
 * UTF-16 with a byte order mark and UTF-8 with a signature are read, and files or values it cannot
 * use stop loading with one qv::Error naming the file and each problem. Tests start from
 * qvtest::requiredConfigKeys, change or append entries, write the file, then compare Config fields
 * or the full text that loadError returns.
 */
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
    // Runs before every test; each test writes path() afresh, since one temporary folder serves
    // the whole object.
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
    void startChecksEveryValueItCan_data();
    void startChecksEveryValueItCan();
    void repeatedSectionOrKeyIsNamed_data();
    void repeatedSectionOrKeyIsNamed();

private:
    // Every test reads and writes this single file name inside m_dir.
    QString path() const { return m_dir.filePath(QStringLiteral("quorvent.ini")); }
    // The error Config::load raises on the file at path(); empty when none.
    QString loadError() const;
    QTemporaryDir m_dir;
};

namespace
{

// Ending added to messages about a file that cannot be read, saying where the file goes and which
// example lists the keys.
const QString kSupply =
    QStringLiteral(". Put quorvent.ini beside the program or set QUORVENT_CONFIG to the path of a "
                   "configuration file; quorvent.ini.example lists every key.");

} // namespace

QString ConfigTest::loadError() const
{
    // Loading is done here only for its error; a Config that loads is discarded.
    try {
        qv::Config::load(path());
    } catch (const qv::Error &e) {
        return e.message();
    }
    return {};
}

// Nothing in a value acts as escape, quote, comment, type marker or further separator; only blanks
// and tabs at both ends are trimmed, and UTF-8 bytes become their characters.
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
    // The same written text goes into four sms keys, so each of the four fields must come out the
    // same.
    const ConfigKeys keys = qvtest::requiredConfigKeys() + ConfigKeys{{"sms/endpoint", written},
                                                                      {"sms/api_secret", written},
                                                                      {"sms/ca_file", written},
                                                                      {"sms/sender", written}};
    qvtest::writeConfig(path(), keys);
    const qv::Config c = qv::Config::load(path());
    QCOMPARE(c.smsEndpoint, value);
    QCOMPARE(c.smsApiSecret, value);
    QCOMPARE(c.smsCaFile, value);
    QCOMPARE(c.smsSender, value);
}

void ConfigTest::namesMatchInAnyLetterCase()
{
    // Section and key names here use other letter cases than the required keys, and the database
    // keys alternate LINE and Line by whether their final digit is odd.
    QByteArray text = "[DATABASE]\n";
    QStringList lines;
    for (const auto &[key, value] : qvtest::requiredConfigKeys()) {
        if (key.startsWith("database/")) {
            // The number is taken as the key's last character, which holds for single-digit line
            // numbers.
            const QByteArray i = key.right(1).toLatin1();
            text += (i.toInt() % 2 ? "LINE" : "Line") + i + "=" + value + "\n";
            // Values are expected in the order the required database keys come.
            lines << QString::fromLatin1(value);
        }
    }
    // The other sections in mixed case; every value must still reach its field.
    text += "[Notice]\nHost=notice.test:8080\n[FileServer]\nPORT=6001\n[SMS]\nApi_Secret=s\n"
            "[Legacy]\nCodePage=cp949\n";
    qvtest::writeFile(path(), text);
    const qv::Config c = qv::Config::load(path());
    QCOMPARE(c.dbConnectionLines, lines);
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
    // The file writeConfig made is read back and its breaks turned into CR LF, then written either
    // as UTF-8 behind EF BB BF or as UTF-16 behind the given mark.
    const QString text = QString::fromUtf8(qvtest::readFile(path())).replace("\n", "\r\n");
    qvtest::writeFile(path(), mark.isEmpty() ? "\xEF\xBB\xBF" + text.toUtf8() : utf16(mark, text));
    const qv::Config c = qv::Config::load(path());
    // The blank inside the value survives; only outer blanks are trimmed.
    QCOMPARE(c.smsApiSecret, QStringLiteral("키 ,x"));
    // noticeHost is compared with the last required key's value, so that key must be the notice
    // host.
    QCOMPARE(c.noticeHost.toUtf8(), required.last().second);
}

// Rows cover bad encodings (a legacy code page, UTF-16 without its mark, an odd byte count, an
// unpaired surrogate) and lines that fit no form; line numbers count from 1 and include comments
// and blank lines.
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
    // The whole message is compared, so the wording, the path and the closing advice are all
    // fixed.
    QCOMPARE(loadError(), "Configuration file " + path() + " cannot be read: " + reason + kSupply);
}

// An accepted code page leaves no error; a name the system does not know and a stateful one each
// give their own message quoting the value as written.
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

// Each change replaces a required key of the same name or is appended; problems lists every
// message expected, in order.
void ConfigTest::startChecksEveryValueItCan_data()
{
    QTest::addColumn<ConfigKeys>("changes"); // over the required keys; a new section at the end
    QTest::addColumn<QStringList>("problems"); // each after "Configuration file <path>: "
    // Database lines hold base64 of Key=Value, so the parameter is coded before it is written.
    const auto line = [](int n, const QByteArray &param) {
        return ConfigKeys{{QStringLiteral("database/line%1").arg(n), param.toBase64()}};
    };
    const auto notice = [](const QByteArray &host) { return ConfigKeys{{"notice/host", host}}; };
    const auto files = [](const QByteArray &host) { return ConfigKeys{{"fileserver/host", host}}; };
    const auto noticeHost = [](const QString &host) -> QString {
        return "[notice] host = '" + host +
               "' is not a host name or an IP address with an optional :port";
    };
    const auto filesHost = [](const QString &host) -> QString {
        return "[fileserver] host = '" + host + "' is not a host name or an IP address";
    };
    const QString notPort = QStringLiteral("which is not a port number (1 to 65535)");
    const QString noTls = QStringLiteral(
        "but encrypted database connections are not supported (False or DISABLED)");

    QTest::newRow("notice: name") << notice("notice.example.com") << QStringList();
    QTest::newRow("notice: name:port") << notice("notice-1.Example.com:8080") << QStringList();
    QTest::newRow("notice: IPv4:port") << notice("192.0.2.1:80") << QStringList();
    QTest::newRow("notice: [IPv6]:port") << notice("[::1]:8080") << QStringList();
    QTest::newRow("notice: one label") << notice("localhost") << QStringList();
    QTest::newRow("files: IPv6") << files("::1") << QStringList();
    QTest::newRow("files: name") << files("files_1.example.com") << QStringList();
    QTest::newRow("database: keys in any letter case")
        << line(1, "SERVER=192.0.2.10") + line(5, "port=3306") + line(6, "usessl=false")
        << QStringList();

    // Each of these notice hosts gives one message quoting it: lists, blanks, backslashes, paths,
    // user parts, ports out of range, empty or signed, bare IPv6 with a port, a leading hyphen, an
    // empty label, an octet above 255 and an unclosed bracket.
    for (const QByteArray host :
         {"notice.example.com,backup.example.com", "notice example.com", R"(notice\example.com)",
          "notice.example.com/x", "user@notice.example.com", "notice.example.com:99999",
          "notice.example.com:", "notice.example.com:+80", "::1:8080", "-notice.example.com",
          "notice..example.com", "192.0.2.999", "[::1"}) {
        QTest::addRow("notice: %s", host.constData())
            << notice(host) << QStringList{noticeHost(QString::fromLatin1(host))};
    }
    // The file server host takes no brackets, so "[::1]" fails here though bare "::1" passed
    // above.
    for (const QByteArray host : {"files.example.com,127.0.0.1", "files example.com", "[::1]"}) {
        QTest::addRow("files: %s", host.constData())
            << files(host) << QStringList{filesHost(QString::fromLatin1(host))};
    }
    QTest::newRow("line 1 not base64 of Key=Value")
        << ConfigKeys{{"database/line1", "not base64!"}}
        << QStringList{"[database] line1 does not decode to Server=..."};
    QTest::newRow("password line in the user name's place")
        << line(3, "Password=hunter2") << QStringList{"[database] line3 does not decode to User_Name=..."};
    QTest::newRow("password line with another key")
        << line(4, "Passwort=hunter2") << QStringList{"[database] line4 does not decode to Password=..."};
    QTest::newRow("server with a blank")
        << line(1, "Server=db host")
        << QStringList{"[database] line1 decodes to Server='db host', which is not a host name or "
                       "an IP address"};
    QTest::newRow("server empty") << line(1, "Server=")
                                  << QStringList{"[database] line1 decodes to Server='', which is "
                                                 "not a host name or an IP address"};
    QTest::newRow("port abc") << line(5, "Port=abc")
                              << QStringList{"[database] line5 decodes to Port='abc', " + notPort};
    QTest::newRow("port 0") << line(5, "Port=0")
                            << QStringList{"[database] line5 decodes to Port='0', " + notPort};
    QTest::newRow("port 65536") << line(5, "Port=65536")
                                << QStringList{"[database] line5 decodes to Port='65536', " + notPort};
    // A decoded line break is quoted in the message as backslash and n.
    QTest::newRow("port with echo's line break")
        << line(5, "Port=3306\n")
        << QStringList{"[database] line5 decodes to Port='3306\\n', " + notPort};
    // Only False or DISABLED pass; a value asking for an encrypted connection stops the start.
    QTest::newRow("UseSSL True") << line(6, "UseSSL=True")
                                 << QStringList{"[database] line6 decodes to UseSSL='True', " + noTls};
    QTest::newRow("SSLMode REQUIRED")
        << line(7, "SSLMode=REQUIRED")
        << QStringList{"[database] line7 decodes to SSLMode='REQUIRED', " + noTls};
    // All problems come in one error, one line each, ordered by where they stand in the file
    // rather than by which check found them.
    QTest::newRow("several at once: one a line, in file order")
        << notice("a,b") + files("files example.com") + line(5, "Port=abc") +
               ConfigKeys{{"fileserver/port", "0"}}
        << QStringList{filesHost("files example.com"),
                       "[fileserver] port = '0' is not a port number (1 to 65535)",
                       "[database] line5 decodes to Port='abc', " + notPort, noticeHost("a,b")};
}

void ConfigTest::startChecksEveryValueItCan()
{
    QFETCH(ConfigKeys, changes);
    QFETCH(QStringList, problems);
    // Keys are matched exactly as spelled, so a change either overwrites a required value or
    // becomes a new line at the end.
    ConfigKeys keys = qvtest::requiredConfigKeys();
    for (const auto &change : changes) {
        const auto at = std::find_if(keys.begin(), keys.end(),
                                     [&](const auto &k) { return k.first == change.first; });
        if (at != keys.end()) {
            at->second = change.second;
        } else {
            keys.append(change);
        }
    }
    qvtest::writeConfig(path(), keys);
    const QString error = loadError();
    QStringList expected;
    for (const QString &p : problems) {
        expected << "Configuration file " + path() + ": " + p;
    }
    // Messages are joined with '\n' and no trailing break; an empty problems list expects no error
    // at all.
    QCOMPARE(error, expected.join(QLatin1Char('\n')));
    // Neither listed secret may appear in the message, even where a value containing one is
    // rejected.
    for (const QByteArray secret : {"secret123456", "hunter2"}) {
        QVERIFY2(!error.contains(QLatin1String(secret)), qPrintable(error));
    }
}

void ConfigTest::repeatedSectionOrKeyIsNamed_data()
{
    QTest::addColumn<QByteArray>("extra"); // after the required keys, whose last line is 10
    QTest::addColumn<QStringList>("problems"); // each after "Configuration file <path>: "
    QTest::newRow("key twice") << QByteArray("host=127.0.0.1:1\n")
                               << QStringList{"[notice] host is given twice, on lines 10 and 11; "
                                              "give it once"};
    QTest::newRow("key twice in another case, after a comment")
        << QByteArray("; the new one\nHOST=127.0.0.1:1\n")
        << QStringList{"[notice] HOST is given twice, on lines 10 and 12; give it once"};
    QTest::newRow("section twice: a pasted second block")
        << QByteArray("[sms]\napi_key=A\n[SMS]\napi_key=B\n")
        << QStringList{"[SMS] is given twice, on lines 11 and 13; give it once"};
    // Problems are ordered by the line of the second occurrence, so the codepage on 13 comes
    // before [database] on 14.
    QTest::newRow("a key and a section")
        << QByteArray("[legacy]\ncodepage=CP949\ncodepage=CP949\n[database]\n")
        << QStringList{"[legacy] codepage is given twice, on lines 12 and 13; give it once",
                       "[database] is given twice, on lines 1 and 14; give it once"};
    QTest::newRow("same key in two sections") << QByteArray("[sms]\nhost=x\n") << QStringList();
}

void ConfigTest::repeatedSectionOrKeyIsNamed()
{
    QFETCH(QByteArray, extra);
    QFETCH(QStringList, problems);
    qvtest::writeConfig(path(), qvtest::requiredConfigKeys());
    // The extra text is appended raw after the file writeConfig produced, keeping that file's line
    // numbering.
    qvtest::writeFile(path(), qvtest::readFile(path()) + extra);
    QStringList expected;
    for (const QString &p : problems) {
        expected << "Configuration file " + path() + ": " + p;
    }
    QCOMPARE(loadError(), expected.join(QLatin1Char('\n')));
}

QTEST_GUILESS_MAIN(ConfigTest)
#include "tst_config.moc"
