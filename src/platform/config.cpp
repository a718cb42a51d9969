#include "config.h"

#include "codepage.h"
#include "connectionlines.h"
#include "errors.h"
#include "hostname.h"
#include "httpclient.h"
#include "places.h"
#include "privateprofile.h"

#include <QFile>
#include <QFileInfo>

namespace qv
{

namespace
{

// "section/key" as the file spells it: "[section] key".
QString keyName(const QString &key)
{
    return QStringLiteral("[%1] %2").arg(key.section(QLatin1Char('/'), 0, 0),
                                         key.section(QLatin1Char('/'), 1));
}

[[noreturn]] void raiseUnreadable(const QString &path, const QString &what)
{
    raise(QStringLiteral("Configuration file %1 %2. Put quorvent.ini beside the program or set "
                         "QUORVENT_CONFIG to the path of a configuration file; "
                         "quorvent.ini.example lists every key.")
              .arg(path, what));
}

// The file's keys, by "section/key".
class ConfigFile
{
public:
    explicit ConfigFile(ProfileText text) : m_text(std::move(text)) {}

    bool contains(const QString &key) const { return value(key).has_value(); }
    QList<ProfileRepeat> repeats() const { return m_text.repeats(); }
    // The value as written, outer blanks removed; empty when absent.
    QString text(const QString &key) const { return value(key).value_or(QString()); }

private:
    std::optional<QString> value(const QString &key) const
    {
        return m_text.value(key.section(QLatin1Char('/'), 0, 0), key.section(QLatin1Char('/'), 1));
    }

    ProfileText m_text;
};

// An optional text: absent or empty keeps the default.
QString optionalText(const ConfigFile &f, const QString &key, const QString &fallback)
{
    const QString text = f.text(key);
    return text.isEmpty() ? fallback : text;
}

QString requiredText(const ConfigFile &f, const Config &c, const QString &key, const QString &what,
                     QStringList &problems)
{
    const QString text = f.text(key);
    if (text.isEmpty()) {
        problems << c.missingKeyText(key, what);
    }
    return text;
}

quint16 portValue(const ConfigFile &f, const Config &c, const QString &key, quint16 fallback,
                  QStringList &problems)
{
    if (!f.contains(key)) {
        return fallback;
    }
    const QString text = f.text(key);
    const auto port = portNumber(text);
    if (!port) {
        problems << QStringLiteral("Configuration file %1: %2 = '%3' is not a port number (1 to "
                                   "65535)")
                        .arg(c.path, keyName(key), text);
        return fallback;
    }
    return *port;
}

// Our own file: a section or key given twice would leave all but the first
// unread without a word, so a pasted second [sms] block would be ignored.
void checkRepeats(const ConfigFile &f, const Config &c, QStringList &problems)
{
    for (const ProfileRepeat &r : f.repeats()) {
        const QString name = r.key.isEmpty() ? QStringLiteral("[%1]").arg(r.section)
                                             : QStringLiteral("[%1] %2").arg(r.section, r.key);
        problems << QStringLiteral("Configuration file %1: %2 is given twice, on lines %3 and %4; "
                                   "give it once")
                        .arg(c.path, name)
                        .arg(r.firstLine)
                        .arg(r.line);
    }
}

// A host the program connects to later: one it could never reach stops the
// start, naming the key, instead of failing later in a box that names none.
void checkHost(const Config &c, const QString &key, const QString &value, bool withPort,
               QStringList &problems)
{
    if (value.isEmpty() || (withPort ? isHostAndPort(value) : isHostName(value))) {
        return;
    }
    problems << QStringLiteral("Configuration file %1: %2 = '%3' is not a host name or an IP "
                               "address%4")
                    .arg(c.path, keyName(key), value,
                         withPort ? QStringLiteral(" with an optional :port") : QString());
}

// The keys an SMS request cannot go without: read by load(), required by
// smsProblems(). ca_file is optional and read on its own.
struct SmsKey {
    QString Config::*field;
    const char *key;
    const char *what;
};
constexpr SmsKey kSmsKeys[] = {
    {&Config::smsEndpoint, "sms/endpoint", "the HTTPS address of the send operation"},
    {&Config::smsApiKey, "sms/api_key", "the SMS account's API key"},
    {&Config::smsApiSecret, "sms/api_secret", "the SMS account's API secret"},
    {&Config::smsSender, "sms/sender", "the sender number registered with the SMS service"},
};

// The data files are decoded with the code page at every read: one that
// cannot decode them stops the start rather than turn their text to garbage.
void checkCodePage(const Config &c, QStringList &problems)
{
    const QString head = QStringLiteral("Configuration file %1: [legacy] codepage = '%2' ")
                             .arg(c.path, c.legacyCodePage);
    switch (codePageSupport(c.legacyCodePage)) {
    case CodePageSupport::Usable:
        return;
    case CodePageSupport::Unknown:
        problems << head + QStringLiteral("is not a code page this system can decode");
        return;
    case CodePageSupport::Stateful:
        problems << head + QStringLiteral("is a code page with shift states (escape or shift "
                                          "sequences), which the program cannot decode");
        return;
    }
}

} // namespace

Config Config::load(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        raiseUnreadable(path, QStringLiteral("not found: no such file"));
    }
    if (info.isDir()) {
        raiseUnreadable(path, QStringLiteral("cannot be read: it is a folder"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        raiseUnreadable(path, QStringLiteral("cannot be read: ") + file.errorString());
    }
    ProfileText text = ProfileText::parse(file.readAll());
    file.close();
    if (const QString reason = text.unreadableReason(); !reason.isEmpty()) {
        raiseUnreadable(path, QStringLiteral("cannot be read: ") + reason);
    }
    const ConfigFile f(std::move(text));

    Config c;
    c.path = path;
    QStringList problems;
    checkRepeats(f, c, problems);

    c.fileServerHost = optionalText(f, QStringLiteral("fileserver/host"), c.fileServerHost);
    checkHost(c, QStringLiteral("fileserver/host"), c.fileServerHost, false, problems);
    c.fileServerPort =
        portValue(f, c, QStringLiteral("fileserver/port"), c.fileServerPort, problems);

    for (int i = 1; i <= kConnectionLineCount; ++i) {
        const QString key = QStringLiteral("database/line%1").arg(i);
        const QString line = requiredText(
            f, c, key, QStringLiteral("line %1 of 7 of the member database connection").arg(i),
            problems);
        c.dbConnectionLines << line;
        if (line.isEmpty()) {
            continue;
        }
        if (const QString problem = connectionParamProblem(i, decodeBase64(line));
            !problem.isEmpty()) {
            problems
                << QStringLiteral("Configuration file %1: %2 %3").arg(path, keyName(key), problem);
        }
    }

    // Not checked here: smsProblems() does when a message is asked for.
    for (const SmsKey &k : kSmsKeys) {
        c.*k.field = f.text(QLatin1String(k.key));
    }
    c.smsCaFile = f.text(QStringLiteral("sms/ca_file"));

    c.noticeHost = requiredText(f, c, QStringLiteral("notice/host"),
                                QStringLiteral("the web server of the notice pages, as name or "
                                               "name:port"),
                                problems);
    checkHost(c, QStringLiteral("notice/host"), c.noticeHost, true, problems);

    c.legacyCodePage = optionalText(f, QStringLiteral("legacy/codepage"), c.legacyCodePage);
    checkCodePage(c, problems);

    if (!problems.isEmpty()) {
        raise(problems.join(QLatin1Char('\n')));
    }
    return c;
}

QString Config::defaultPath()
{
    const Places p = places();
    if (p.configNamedByVariable) {
        return p.configFiles.constFirst(); // load() names it when it is missing
    }
    if (const QString found = firstExisting(p.configFiles); !found.isEmpty()) {
        return found;
    }
    raise(QStringLiteral("Configuration file quorvent.ini not found: looked for %1, in this order. "
                         "Put quorvent.ini in one of these places or set QUORVENT_CONFIG to the "
                         "path of a configuration file; quorvent.ini.example lists every key.")
              .arg(p.configFiles.join(QStringLiteral(", "))));
}

QString Config::missingKeyText(const QString &key, const QString &what) const
{
    return QStringLiteral("Configuration file %1: %2 is missing or empty (%3)")
        .arg(path, keyName(key), what);
}

QStringList Config::smsProblems() const
{
    QStringList problems;
    for (const SmsKey &k : kSmsKeys) {
        if ((this->*k.field).trimmed().isEmpty()) {
            problems << missingKeyText(QLatin1String(k.key), QLatin1String(k.what));
        }
    }
    // Read as the request reads them, so whatever would stop the request
    // before it connects stops it here, before anything is changed. https
    // alone: the phone number, the code and the signed header must never
    // travel in clear text.
    const auto cannotUse = [this](const char *key, const QString &value, const QString &why) {
        return QStringLiteral("Configuration file %1: %2 = '%3' cannot be used: %4")
            .arg(path, keyName(QLatin1String(key)), value, why);
    };
    if (!smsEndpoint.trimmed().isEmpty()) {
        if (const QString why = urlProblem(smsEndpoint, kSmsProtocols); !why.isEmpty()) {
            problems << cannotUse("sms/endpoint", smsEndpoint, why);
        }
    }
    if (!smsCaFile.isEmpty()) {
        if (const QString why = caFileProblem(smsCaFile); !why.isEmpty()) {
            problems << cannotUse("sms/ca_file", smsCaFile, why);
        }
    }
    return problems;
}

} // namespace qv
