// A local stand-in for the maker's web server and the SMS sending service, for
// the demo and for trying the program on one machine. It listens on 127.0.0.1
// only and answers:
//   GET  /community/notice_check.asp  -> the notice text given with --notice
//   GET  /community/notice.asp        -> a small notice page
//   POST /messages/v4/send            -> 200, and prints the message it received
// With --https-port, --cert and --key it serves the same over TLS as well.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

namespace {

struct Settings {
    QByteArray noticeBody;
};

void respond(QTcpSocket *s, int status, const QByteArray &contentType, const QByteArray &body)
{
    const QByteArray reason = status == 200 ? "OK" : "Not Found";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    s->write(head + body);
    s->disconnectFromHost();
}

void handle(QTcpSocket *s, const Settings &settings)
{
    // The request so far rides on the socket until it is whole.
    const QByteArray buf = s->property("request").toByteArray() + s->readAll();
    s->setProperty("request", buf);
    const qsizetype headEnd = buf.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return;
    }
    const QList<QByteArray> lines = buf.left(headEnd).split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    qsizetype length = 0;
    for (const QByteArray &l : lines) {
        if (l.toLower().startsWith("content-length:")) {
            length = l.mid(15).trimmed().toLongLong();
        }
    }
    if (buf.size() < headEnd + 4 + length) {
        return;
    }
    const QByteArray method = request.value(0);
    const QByteArray path = request.value(1);
    const QByteArray body = buf.mid(headEnd + 4, length);

    if (method == "GET" && path == "/community/notice_check.asp") {
        respond(s, 200, "text/plain; charset=utf-8", settings.noticeBody);
    } else if (method == "GET" && path == "/community/notice.asp") {
        respond(s, 200, "text/html; charset=utf-8",
                QStringLiteral("<html><body><h1>공지사항</h1><p>Demo notice.</p></body></html>").toUtf8());
    } else if (method == "POST" && path == "/messages/v4/send") {
        const QJsonObject msg = QJsonDocument::fromJson(body).object().value("message").toObject();
        std::printf("SMS to %s from %s: %s\n", qPrintable(msg.value("to").toString()),
                    qPrintable(msg.value("from").toString()), qPrintable(msg.value("text").toString()));
        std::fflush(stdout);
        respond(s, 200, "application/json", R"({"statusCode":"2000","statusMessage":"OK"})");
    } else {
        respond(s, 404, "text/plain", "not found");
    }
}

void serve(QTcpServer *server, const Settings &settings)
{
    QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, [server, &settings] {
        while (QTcpSocket *s = server->nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &settings] { handle(s, settings); });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOption({"port", "HTTP port on 127.0.0.1 (0: any free port).", "port", "0"});
    p.addOption({"https-port", "HTTPS port on 127.0.0.1.", "port"});
    p.addOption({"cert", "PEM certificate for HTTPS.", "file"});
    p.addOption({"key", "PEM private key for HTTPS.", "file"});
    p.addOption({"notice", "Body of the notice check (EXISTS shows the notice).", "text", "EXISTS"});
    p.process(app);

    static Settings settings;
    settings.noticeBody = p.value("notice").toUtf8();

    QTcpServer http;
    if (!http.listen(QHostAddress::LocalHost, quint16(p.value("port").toUInt()))) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(http.errorString()));
        return 1;
    }
    serve(&http, settings);
    std::printf("http %u\n", http.serverPort());

    QSslServer https;
    if (p.isSet("https-port")) {
        QFile certFile(p.value("cert"));
        QFile keyFile(p.value("key"));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read certificate or key\n");
            return 1;
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
        tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
        https.setSslConfiguration(tls);
        if (!https.listen(QHostAddress::LocalHost, quint16(p.value("https-port").toUInt()))) {
            std::fprintf(stderr, "cannot listen: %s\n", qPrintable(https.errorString()));
            return 1;
        }
        serve(&https, settings);
        std::printf("https %u\n", https.serverPort());
    }
    std::fflush(stdout);
    return app.exec();
}
