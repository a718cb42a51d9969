#include "config.h"

#include "environment.h"

#include <QFileInfo>
#include <QSettings>

namespace qv {

Config Config::load(const QString &path)
{
    Config c;
    if (!QFileInfo::exists(path)) {
        return c;
    }
    QSettings s(path, QSettings::IniFormat);

    c.fileServerHost = s.value("fileserver/host", c.fileServerHost).toString();
    c.fileServerPort = quint16(s.value("fileserver/port", c.fileServerPort).toUInt());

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
    c.noticeCaFile = s.value("notice/ca_file").toString();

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
