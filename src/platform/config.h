#pragma once

#include <QString>
#include <QStringList>

namespace qv {

// What the program needs from outside: one INI file beside the program
// ("quorvent.ini"), or the file that QUORVENT_CONFIG names. settings.ini is not
// this file; it remains the remembered member ID alone.
struct Config {
    // [fileserver]
    QString fileServerHost = QStringLiteral("127.0.0.1");
    quint16 fileServerPort = 5000;

    // [database] line1..line7: the seven base64 "Key=Value" connection lines, in order.
    QStringList dbConnectionLines;

    // [sms]
    QString smsEndpoint; // full https URL of the send operation
    QString smsApiKey;
    QString smsApiSecret;
    QString smsSender;
    QString smsCaFile; // extra CA certificate to trust (local stand-ins); empty: system store

    // [notice] host[:port] of the web server carrying the notice pages
    QString noticeHost;
    QString noticeCaFile;

    // [legacy] the code page that stands in for the Windows ANSI code page
    QString legacyCodePage = QStringLiteral("CP949");

    // Reads path; keys that are absent keep the defaults above. A missing file
    // gives the defaults.
    static Config load(const QString &path);

    // QUORVENT_CONFIG when set, otherwise programDir() + "quorvent.ini".
    static QString defaultPath();
};

} // namespace qv
