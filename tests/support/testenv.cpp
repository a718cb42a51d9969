/*
 * Sets up the surroundings of a test and writes its input files. Sandbox points the current
 * folder, the program folder, the clock and the XDG variables at a temporary folder, and its
 * destructor puts each one back. The free functions build times, file names, configuration keys
 * and file contents for the tests.
 */
#include "testenv.h"

#include "httppeer.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace qvtest
{

Sandbox::Sandbox(const QDateTime &start) : m_oldCwd(QDir::currentPath()), m_clock(start)
{
    // On failure QVERIFY2 records it and returns, leaving the rest of the setup undone.
    QVERIFY2(m_dir.isValid(), "temporary folder");
    QDir::setCurrent(m_dir.path());
    qv::setProgramDir(m_dir.path());
    qv::setClock(&m_clock);
    const QList<QPair<const char *, QString>> env = {{"XDG_DATA_HOME", filePath("xdg-data")},
                                                     {"XDG_CONFIG_HOME", xdgConfigHome()}};
    for (const auto &[name, value] : env) {
        // A null value marks a variable that was unset, so the destructor unsets it rather than
        // setting it empty.
        m_savedEnv.append({name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        qputenv(name, QFile::encodeName(value));
    }
}

Sandbox::~Sandbox()
{
    for (const auto &[name, value] : m_savedEnv) {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    qv::setClock(nullptr);
    qv::setProgramDir(QString());
    QDir::setCurrent(m_oldCwd);
}

void Sandbox::installProgram()
{
    qv::setProgramDir(binDir(), false);
}

QDateTime today(int h, int m, int s)
{
    return QDateTime(QDate::currentDate(), QTime(h, m, s));
}

QStringList pairNames(const QStringList &keys)
{
    QStringList names;
    for (const QString &key : keys) {
        names << QStringLiteral("B") + key + QStringLiteral(".dat")
              << QStringLiteral("S") + key + QStringLiteral(".dat");
    }
    return names;
}

ConfigKeys requiredConfigKeys()
{
    // Both the database port and the notice host point at a port where nothing listens.
    const QByteArray port = QByteArray::number(HttpPeer::closedPort());
    const QByteArrayList params = {"Server=127.0.0.1",      "Database=CustomerDB", "User_Name=root",
                                   "Password=secret123456", "Port=" + port,        "UseSSL=False",
                                   "SSLMode=DISABLED"};
    ConfigKeys keys;
    for (qsizetype i = 0; i < params.size(); ++i) {
        // The seven parameters become database/line1 to database/line7, each one base64.
        keys.append({QStringLiteral("database/line%1").arg(i + 1), params[i].toBase64()});
    }
    keys.append({QStringLiteral("notice/host"), "127.0.0.1:" + port});
    return keys;
}

void writeConfig(const QString &path, const ConfigKeys &keys)
{
    QByteArray text;
    QString section;
    for (const auto &[key, value] : keys) {
        // A section header is written only when the section differs from that of the previous key,
        // so the keys of one section must be adjacent: database/line1, database/line2, notice/host
        // give [database], two lines, then [notice].
        if (key.section(QLatin1Char('/'), 0, 0) != section) {
            section = key.section(QLatin1Char('/'), 0, 0);
            text += "[" + section.toUtf8() + "]\n";
        }
        text += key.section(QLatin1Char('/'), 1).toUtf8() + "=" + value + "\n";
    }
    writeFile(path, text);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, just like an empty file.
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

QByteArray utf16(const QByteArray &mark, const QString &text)
{
    // Any mark other than FF FE gives big-endian order: 'A' (0x0041) becomes 41 00 in
    // little-endian order and 00 41 otherwise.
    const bool littleEndian = mark == "\xFF\xFE";
    QByteArray bytes = mark;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

} // namespace qvtest
