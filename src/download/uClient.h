#pragma once

#include "minutefiles/filerequest.h"
#include "platform/tcpclient.h"

#include <QSet>
#include <QWidget>
#include <atomic>

class QLineEdit;
class QPushButton;

// The hidden receiver window: the program's one link to the file server. It
// connects when it is created and runs a receiver task on the thread pool that
// polls the connection and has the window thread read and store each reply.
// While it exists it is the requester behind RequestDataFile.
// Requests and replies are not paired: a request is written and forgotten, and
// every file that arrives is stored under the name its reply carries.
class TfrmReceive : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmReceive(QWidget *parent = nullptr);
    // Stops the receiver task and waits for it before the connection goes.
    ~TfrmReceive() override;

    QLineEdit *edFileName;
    QPushButton *btReq;
    QPushButton *Button2;
    qv::TcpClient IdTCPClient1;

    void FormCreate();
    void FormClose();
    void btReqClick(QObject *Sender);
    void Button2Click();

    void SendFileRequest(const QString &fileName);
    void SendAllFilesInDirectory(const QString &folder);

    void StartReceiverThread();
    void ReceiverLoop();
    void ReceiveFile();
    void OnReceiverError(const QString &message);
    void OnReceiverStopped();

    // True from StartReceiverThread until the receiver task has ended.
    bool receiverRunning() const { return m_taskRunning.load(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Reads and drops n bytes, so the stream stays in step after a reply whose
    // content is not stored.
    void skipBytes(qint64 n);
    // Shows a failure to store a reply, once until a file has been stored
    // again; false when it was not shown.
    bool reportStoreFailure(const QString &text);
    bool m_storeFailureShown = false;
    // Names held by a folder that cannot go whose failure has been shown; a
    // name leaves when its file is stored.
    QSet<QString> m_heldNamesShown;

    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_taskRunning{false};
    // Set when a failed request has been reported; cleared by a request that
    // succeeds, so a connection that stays down is reported once.
    bool m_requestFailureShown = false;
};

extern TfrmReceive *frmReceive;
