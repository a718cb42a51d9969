#include "config.h"

#include "environment.h"
#include "errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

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

// An optional text: absent or blank keeps the default.
QString optionalText(const QSettings &s, const QString &key, const QString &fallback)
{
    const QString text = s.value(key).toString().trimmed();
    return text.isEmpty() ? fallback : text;
}

QString requiredText(const QSettings &s, const Config &c, const QString &key, const QString &what,
                     QStringList &problems)
{
    const QString text = s.value(key).toString();
    if (text.trimmed().isEmpty()) {
        problems << c.missingKeyText(key, what);
    }
    return text;
}

quint16 portValue(const QSettings &s, const Config &c, const QString &key, quint16 fallback,
                  QStringList &problems)
{
    if (!s.contains(key)) {
        return fallback;
    }
    const QString text = s.value(key).toString().trimmed();
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        problems << QStringLiteral("Configuration file %1: %2 = '%3' is not a port number (1 to "
                                   "65535)")
                        .arg(c.path, keyName(key), text);
        return fallback;
    }
    return quint16(port);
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
    file.close();

    Config c;
    c.path = path;
    QSettings s(path, QSettings::IniFormat);
    if (s.status() == QSettings::FormatError) {
        raiseUnreadable(path, QStringLiteral("cannot be read: a line is not in INI form"));
    }
    QStringList problems;

    c.fileServerHost = optionalText(s, QStringLiteral("fileserver/host"), c.fileServerHost);
    c.fileServerPort =
        portValue(s, c, QStringLiteral("fileserver/port"), c.fileServerPort, problems);

    for (int i = 1; i <= 7; ++i) {
        c.dbConnectionLines << requiredText(
            s, c, QStringLiteral("database/line%1").arg(i),
            QStringLiteral("line %1 of 7 of the member database connection").arg(i), problems);
    }

    c.smsEndpoint = s.value("sms/endpoint").toString();
    c.smsApiKey = s.value("sms/api_key").toString();
    c.smsApiSecret = s.value("sms/api_secret").toString();
    c.smsSender = s.value("sms/sender").toString();
    c.smsCaFile = s.value("sms/ca_file").toString();

    c.noticeHost = requiredText(s, c, QStringLiteral("notice/host"),
                                QStringLiteral("the web server of the notice pages, as name or "
                                               "name:port"),
                                problems);

    c.legacyCodePage = optionalText(s, QStringLiteral("legacy/codepage"), c.legacyCodePage);

    if (!problems.isEmpty()) {
        raise(problems.join(QLatin1Char('\n')));
    }
    return c;
}

QString Config::defaultPath()
{
    const QString fromEnv = qEnvironmentVariable("QUORVENT_CONFIG");
    if (!fromEnv.isEmpty()) {
        return fromEnv;
    }
    return programDir() + QStringLiteral("quorvent.ini");
}

QString Config::missingKeyText(const QString &key, const QString &what) const
{
    return QStringLiteral("Configuration file %1: %2 is missing or empty (%3)")
        .arg(path, keyName(key), what);
}

QStringList Config::smsProblems() const
{
    QStringList problems;
    const struct {
        const QString &value;
        const char *key;
        const char *what;
    } needed[] = {
        {smsEndpoint, "sms/endpoint", "the HTTPS address of the send operation"},
        {smsApiKey, "sms/api_key", "the SMS account's API key"},
        {smsApiSecret, "sms/api_secret", "the SMS account's API secret"},
        {smsSender, "sms/sender", "the sender number registered with the SMS service"},
    };
    for (const auto &n : needed) {
        if (n.value.trimmed().isEmpty()) {
            problems << missingKeyText(QLatin1String(n.key), QLatin1String(n.what));
        }
    }
    // The phone number, the code and the signed header must never travel in
    // clear text.
    if (!smsEndpoint.trimmed().isEmpty() &&
        !smsEndpoint.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        problems << QStringLiteral("Configuration file %1: %2 must begin with https:// "
                                   "(configured: %3)")
                        .arg(path, keyName(QStringLiteral("sms/endpoint")), smsEndpoint);
    }
    if (!smsCaFile.isEmpty()) {
        const QFileInfo info(smsCaFile);
        QString why;
        QFile file(smsCaFile);
        if (!info.exists()) {
            why = QStringLiteral("no such file");
        } else if (info.isDir()) {
            why = QStringLiteral("it is a folder");
        } else if (!file.open(QIODevice::ReadOnly)) {
            why = file.errorString();
        }
        if (!why.isEmpty()) {
            problems << QStringLiteral("Configuration file %1: %2 = '%3' cannot be read: %4")
                            .arg(path, keyName(QStringLiteral("sms/ca_file")), smsCaFile, why);
        }
    }
    return problems;
}

} // namespace qv
