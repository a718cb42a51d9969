#pragma once

#include <QByteArray>
#include <QDir>
#include <QObject>
#include <QTcpServer>

// Answers every "[REQT]" request with "[FILE]" and the named file when a plain
// file of that name is in the served folder, and with "[ERRO]" otherwise. A
// name that is not a plain file name, or a file whose real location is not in
// the folder (a symbolic link leading out), is never served. A connection that
// sends anything but a request is closed.
class FileServer : public QObject
{
    Q_OBJECT
public:
    explicit FileServer(const QString &root, QObject *parent = nullptr);

    // Listens on 127.0.0.1; port 0 lets the system choose. False on failure.
    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

    // The reply to a request for name.
    QByteArray reply(const QString &name) const;

private:
    void acceptConnections();

    QTcpServer m_server;
    QString m_root; // canonical path of the served folder
};
