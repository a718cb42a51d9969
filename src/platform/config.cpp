#include "config.h"

#include "environment.h"
#include "errors.h"

#include <QFileInfo>
#include <QSettings>

namespace qv
{

namespace
{

quint16 portValue(const QSettings &s, const QString &key, quint16 fallback)
{
    if (!s.contains(key)) {
        return fallback;
    }
    const QString text = s.value(key).toString().trimmed();
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        raise(QStringLiteral("Configuration %1: [%2] %3 = '%4' is not a port number (1 to 65535)")
                  .arg(s.fileName(), key.section(QLatin1Char('/'), 0, 0),
                       key.section(QLatin1Char('/'), 1), text));
    }
    return quint16(port);
}

} // namespace

Config Config::load(const QString &path)
{
    Config c;
    if (!QFileInfo::exists(path)) {
        return c;
    }
    QSettings s(path, QSettings::IniFormat);

    c.fileServerHost = s.value("fileserver/host", c.fileServerHost).toString();
    c.fileServerPort = portValue(s, QStringLiteral("fileserver/port"), c.fileServerPort);

    for (int i = 1; i <= 7; ++i) {
        const QString key = QStringLiteral("database/line%1").arg(i);
        if (!s.contains(key)) {
            break;
        }
        c.dbConnectionLines << s.value(key).toString();
    }

    c.smsEndpoint = s.value("sms/endpoint").toString();
    c.smsApiKey = s.value("sms/api_key").toString();
    c.smsApiSecret = s.value("sms/api_secret").toString();
    c.smsSender = s.value("sms/sender").toString();
    c.smsCaFile = s.value("sms/ca_file").toString();

    c.noticeHost = s.value("notice/host").toString();

    c.legacyCodePage = s.value("legacy/codepage", c.legacyCodePage).toString();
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

} // namespace qv
