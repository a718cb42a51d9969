// A local stand-in for the maker's web server and the SMS sending service, for
// the demo and for trying the program on one machine. It listens on 127.0.0.1
// only and answers:
//   GET  /community/notice_check.asp  -> the notice text given with --notice
//   GET  /community/notice.asp        -> a small notice page
//   POST /messages/v4/send            -> 200, and prints the message it received
// Given --cert and --key, the same port also speaks HTTPS: a connection that
// opens with a TLS handshake is served encrypted, so one "host:port" serves both
// the plain notice check and the HTTPS pages.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

#include <cstdio>

namespace {

QByteArray g_noticeBody;

void respond(QSslSocket *s, int status, const QByteArray &contentType, const QByteArray &body)
{
    const QByteArray reason = status == 200 ? "OK" : "Not Found";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    s->write(head + body);
    s->disconnectFromHost();
}

void handle(QSslSocket *s)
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
        respond(s, 200, "text/plain; charset=utf-8", g_noticeBody);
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

class Server : public QTcpServer
{
public:
    explicit Server(QSslConfiguration tls, bool tlsEnabled) : m_tls(std::move(tls)), m_tlsEnabled(tlsEnabled) {}

protected:
    void incomingConnection(qintptr fd) override
    {
        auto *s = new QSslSocket(this);
        if (!s->setSocketDescriptor(fd)) {
            delete s;
            return;
        }
        s->setSslConfiguration(m_tls);
        connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QSslSocket::readyRead, s, [this, s] {
            if (!s->property("decided").toBool()) {
                s->setProperty("decided", true);
                char first = 0;
                if (m_tlsEnabled && s->peek(&first, 1) == 1 && first == 0x16) {
                    s->startServerEncryption(); // readyRead follows with the decrypted request
                    return;
                }
            }
            handle(s);
        });
    }

private:
    QSslConfiguration m_tls;
    bool m_tlsEnabled;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOption({"port", "Port on 127.0.0.1 (0: any free port).", "port", "0"});
    p.addOption({"cert", "PEM certificate for HTTPS.", "file"});
    p.addOption({"key", "PEM private key for HTTPS.", "file"});
    p.addOption({"notice", "Body of the notice check (EXISTS shows the notice).", "text", "EXISTS"});
    p.process(app);
    g_noticeBody = p.value("notice").toUtf8();

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const bool tlsEnabled = p.isSet("cert") && p.isSet("key");
    if (tlsEnabled) {
        QFile certFile(p.value("cert"));
        QFile keyFile(p.value("key"));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read certificate or key\n");
            return 1;
        }
        tls.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
        tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
    }
    Server server(tls, tlsEnabled);
    if (!server.listen(QHostAddress::LocalHost, quint16(p.value("port").toUInt()))) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    std::printf("%u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    return app.exec();
}
