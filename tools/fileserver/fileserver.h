#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// Answers every "[REQT]" request with "[FILE]" and the named file when a plain
// file of that name is in the served folder, and with "[ERRO]" otherwise. A
// name that is not a plain file name, or a file whose real location is not in
// the folder (a symbolic link leading out), is never served. A connection that
// sends anything but a request is closed.
//
// A reply is made only when the socket has little left to send: while more
// than kMaxQueuedReplyBytes of replies wait, no further request is read (and
// the socket's own read buffer stays small). So the first reply goes out at
// once, and a client that asks faster than it reads finds its requests waiting
// in the network instead of its replies in memory.
class FileServer : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxQueuedReplyBytes = 1024 * 1024;

    explicit FileServer(const QString &root, QObject *parent = nullptr);

    // Listens on 127.0.0.1; port 0 lets the system choose. False on failure.
    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

    // The reply to a request for name. The file is opened first and what was
    // opened is checked afterwards, so a link swapped in after a check of the
    // name cannot lead out of the folder.
    QByteArray reply(const QString &name) const;

private:
    void acceptConnections();
    // Answers the requests waiting on socket; request holds the part of one
    // read so far.
    void answerRequests(QTcpSocket *socket, QByteArray &request);

    QTcpServer m_server;
    QString m_root; // canonical path of the served folder
};
