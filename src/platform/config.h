#pragma once

#include <QString>
#include <QStringList>

namespace qv
{

// What the program needs from outside: one INI file, "quorvent.ini", found as
// defaultPath() says, or the file that QUORVENT_CONFIG names. settings.ini is not
// this file; it remains the remembered member ID alone. Both follow the rules
// of privateprofile.h; here a value is taken exactly as written (no quotes are
// removed). quorvent.ini.example in the source tree lists every key.
struct Config {
    // The file read, named in every message about one of its keys.
    QString path;

    // [fileserver] optional; absent or empty: these defaults
    QString fileServerHost = QStringLiteral("127.0.0.1");
    quint16 fileServerPort = 5000;

    // [database] line1..line7, required: the seven base64 "Key=Value"
    // connection lines, in order.
    QStringList dbConnectionLines;

    // [sms] needed only when an SMS is sent, and checked then (smsProblems):
    // the program works without the SMS service until a window asks for a
    // message.
    QString smsEndpoint; // full https URL of the send operation
    // The schemes the SMS request may use (HttpRequest::protocols).
    static constexpr const char *kSmsProtocols = "https";
    QString smsApiKey;
    QString smsApiSecret;
    QString smsSender;
    // Extra CA certificates (PEM) trusted beside the system's store, for local
    // stand-ins; empty: the system's store alone.
    QString smsCaFile;

    // [notice] required: host[:port] of the web server carrying the notice pages
    QString noticeHost;

    // [legacy] optional: the code page that stands in for the Windows ANSI
    // code page; absent or empty: CP949
    QString legacyCodePage = QStringLiteral("CP949");

    // Time-outs of the requests that block the window thread, so a server that
    // accepts and never answers cannot freeze the program. Not read from the
    // file: the defaults hold in use; tests shorten them.
    int httpConnectTimeoutMs = 10000; // notice check and SMS: reaching the server
    // The login window appears only after the notice check, and the check is a
    // few bytes: a short bound keeps a hung server from holding the start.
    int noticeRequestTimeoutMs = 5000; // notice check: the whole request
    int smsRequestTimeoutMs = 30000;   // SMS: the whole request
    int dbConnectTimeoutS = 10;        // member database: connecting and logging in
    int dbReadWriteTimeoutS = 30;      // member database: each read and each write

    // Reads path. Raises qv::Error naming the file when it does not exist,
    // cannot be read or is not INI text (naming the line); otherwise one
    // qv::Error listing, one line each with the file, section and key, every
    // problem it can find without the network: a section or a key given twice
    // (settings.ini keeps the first silently; this is our own file), a key the
    // start needs that is missing or empty, a [database] lineN that does not
    // decode to its Key=Value line or holds a value the connection cannot use
    // (connectionParamProblem), a [fileserver] host or a [notice] host[:port]
    // that is not a host name or IP address (isHostName, isHostAndPort), a port
    // that is not a number from 1 to 65535, and a code page that iconv does not
    // know or that has shift states. No message shows the database password.
    static Config load(const QString &path);

    // The configuration file to read: QUORVENT_CONFIG when set, otherwise the
    // first of places().configFiles that exists. Raises qv::Error naming every
    // place looked at, in order, when none does.
    static QString defaultPath();

    // "Configuration file <path>: [section] key is missing or empty (what)",
    // for key given as "section/key".
    QString missingKeyText(const QString &key, const QString &what) const;

    // Every reason, found without the network, why an SMS cannot go out with
    // this configuration, one text each naming the file, section and key: an
    // [sms] key the request needs (endpoint, api_key, api_secret, sender) that
    // is missing or empty, an endpoint the request cannot send to (urlProblem:
    // not https://, no host, a bad host or port), a ca_file that is set but
    // that the request cannot load (caFileProblem: missing, not a regular
    // file, no PEM certificate in it). Empty: a message can be tried. Callers
    // check it before they change anything for a message.
    QStringList smsProblems() const;
};

} // namespace qv
