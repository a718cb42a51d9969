#include "uClient.h"

#include "incomingfile.h"
#include "minutefiles/datafolder.h"
#include "platform/config.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/lineedit.h"
#include "platform/messages.h"
#include "platform/qtmessagesink.h"
#include "platform/tasks.h"
#include "wireprotocol.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <chrono>
#include <thread>

namespace wire = qv::wire;

TfrmReceive *frmReceive = nullptr;

namespace
{
void requestThroughReceiver(const QString &fileName, QObject *Sender);
}

TfrmReceive::TfrmReceive(QWidget *parent)
    : QWidget(parent), edFileName(new qv::LineEdit(QStringLiteral("B20241127_0924.dat"), this)),
      btReq(new QPushButton(QStringLiteral("전송"), this)),
      Button2(new QPushButton(QStringLiteral("전체전송"), this))
{
    qv::setDataFileRequester(&requestThroughReceiver);
    setWindowTitle(QStringLiteral("수신용"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(edFileName);
    layout->addWidget(btReq);
    layout->addWidget(Button2);
    Button2->setVisible(false);

    qv::connectGuarded(btReq, &QPushButton::clicked, this, [this] { btReqClick(btReq); });
    qv::connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    qv::guarded([this] { FormCreate(); });
}

TfrmReceive::~TfrmReceive()
{
    if (frmReceive == this) {
        frmReceive = nullptr;
    }
    m_stopping.store(true);
    if (!m_taskRunning.load()) {
        return;
    }
    // The task may be waiting in a synchronised call for this (the window)
    // thread: deliver such calls while waiting; they see m_stopping and return.
    while (m_taskRunning.load()) {
        if (auto *app = QCoreApplication::instance()) {
            QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
        }
        QThread::msleep(1);
    }
}

void TfrmReceive::FormCreate()
{
    IdTCPClient1.setReadTimeout(10000);
    IdTCPClient1.connectTo(qv::config().fileServerHost, qv::config().fileServerPort);
    StartReceiverThread();
}

void TfrmReceive::closeEvent(QCloseEvent *event)
{
    qv::guarded([this] { FormClose(); });
    event->accept();
}

void TfrmReceive::FormClose()
{
    IdTCPClient1.disconnect();
}

void TfrmReceive::btReqClick(QObject *)
{
    const QString name = edFileName->text();
    if (name.isEmpty()) {
        qv::showMessage(QStringLiteral("Please enter a file name."));
        return;
    }
    SendFileRequest(name);
}

void TfrmReceive::SendFileRequest(const QString &fileName)
{
    try {
        IdTCPClient1.write(QByteArrayView(wire::kRequestTag));
        IdTCPClient1.write(wire::encodeNameField(fileName));
        m_requestFailureShown = false;
    } catch (const std::exception &e) {
        // The scheduler repeats a missing request ten times a second; one box
        // per failure would never let the member go.
        if (!m_requestFailureShown) {
            m_requestFailureShown = true;
            qv::showMessage(QStringLiteral("Error sending file request: ") + qv::errorText(e));
        }
    }
}

void TfrmReceive::StartReceiverThread()
{
    if (m_taskRunning.exchange(true)) {
        return;
    }
    qv::runOnPool([this] { ReceiverLoop(); });
}

void TfrmReceive::ReceiverLoop()
{
    try {
        while (!m_stopping.load() && IdTCPClient1.connected()) {
            try {
                // Every pass sleeps 10 ms, after a reply too, so replies
                // waiting one behind another are read at least 10 ms apart.
                // After a reply the sleep counts from the moment ReceiveFile
                // returned on the window thread: the time this task then
                // waits to be scheduled again is part of its sleep, not added
                // to every reply.
                auto sleepFrom = std::chrono::steady_clock::now();
                if (!IdTCPClient1.inputBufferIsEmpty()) {
                    qv::syncCall([this, &sleepFrom] {
                        if (!m_stopping.load()) {
                            ReceiveFile();
                        }
                        sleepFrom = std::chrono::steady_clock::now();
                    });
                }
                std::this_thread::sleep_until(sleepFrom + std::chrono::milliseconds(10));
            } catch (const std::exception &e) {
                const QString text = qv::errorText(e);
                if (!m_stopping.load()) {
                    qv::syncCall([this, text] { OnReceiverError(text); });
                }
                break;
            }
        }
        if (!m_stopping.load()) {
            qv::syncCall([this] { OnReceiverStopped(); });
        }
    } catch (const std::exception &) {
        // An error in the connected test itself ends the task at once,
        // without either notification.
    }
    m_taskRunning.store(false); // the task's last touch of the window
}

void TfrmReceive::OnReceiverError(const QString &) {}

void TfrmReceive::OnReceiverStopped() {}

void TfrmReceive::skipBytes(qint64 n)
{
    while (n > 0) {
        n -= IdTCPClient1.readSome(qsizetype(qMin<qint64>(n, qv::TcpClient::kInputBufferLimit)),
                                   [](const char *, qsizetype) {});
    }
}

bool TfrmReceive::reportStoreFailure(const QString &text)
{
    // The scheduler asks for a missing file ten times a second, and every reply
    // fails alike while the disk is full or the folder cannot be made.
    if (m_storeFailureShown) {
        return false;
    }
    m_storeFailureShown = true;
    qv::showMessage(text);
    return true;
}

void TfrmReceive::ReceiveFile()
{
    // Only reads raise inside this block. After a failed read the stream is out
    // of step with no way back to the next tag, so the connection is closed.
    try {
        char tag[wire::kTagSize];
        IdTCPClient1.readExact(tag, wire::kTagSize);
        if (!IdTCPClient1.connected()) {
            return;
        }
        const QByteArrayView tagView(tag, wire::kTagSize);
        if (tagView == QByteArrayView(wire::kErrorTag)) {
            skipBytes(wire::kNameFieldSize);
            return;
        }
        if (tagView != QByteArrayView(wire::kFileTag)) {
            IdTCPClient1.disconnect();
            return;
        }

        QByteArray field(wire::kNameFieldSize, Qt::Uninitialized);
        IdTCPClient1.readExact(field.data(), field.size());
        const QString name = wire::decodeNameField(field);
        char sizeField[wire::kSizeFieldSize];

        // A name that could leave the folder is dropped with its content.
        if (!wire::isPlainFileName(name)) {
            IdTCPClient1.readExact(sizeField, wire::kSizeFieldSize);
            skipBytes(wire::decodeSize(QByteArrayView(sizeField, wire::kSizeFieldSize)));
            return;
        }

        const QString folder = qv::receiverDataFolder();
        const qv::StoreFolder dir(folder);
        if (!dir.isOpen()) {
            IdTCPClient1.readExact(sizeField, wire::kSizeFieldSize);
            skipBytes(wire::decodeSize(QByteArrayView(sizeField, wire::kSizeFieldSize)));
            reportStoreFailure(QStringLiteral("Failed to create directory: ") + folder);
            return;
        }

        IdTCPClient1.readExact(sizeField, wire::kSizeFieldSize);
        qint64 remaining = wire::decodeSize(QByteArrayView(sizeField, wire::kSizeFieldSize));

        // The file takes its final name only when every byte is written; after
        // a failure the rest of the content is still read, to stay in step.
        qv::IncomingFile file(dir, name);
        // The content goes from the client's input buffer to the file in the
        // pieces that have arrived, mostly one write per reply: a system call
        // per 4096 bytes cost more than the rest of storing a file together.
        while (remaining > 0) {
            remaining -= IdTCPClient1.readSome(
                qsizetype(qMin<qint64>(remaining, qv::TcpClient::kInputBufferLimit)),
                [&file](const char *data, qsizetype size) { file.write(data, size); });
        }
        if (file.commit()) {
            m_storeFailureShown = false;
            m_heldNamesShown.remove(name);
        } else if (IdTCPClient1.connected()) {
            const QString text = QStringLiteral("Error receiving file: ") + file.errorString();
            // Other files are stored between the passes that ask for a name
            // held by a folder, so that failure is shown once for the name.
            if (!file.nameHeldByFolder()) {
                reportStoreFailure(text);
            } else if (!m_heldNamesShown.contains(name) && reportStoreFailure(text)) {
                m_heldNamesShown.insert(name);
            }
        }
    } catch (const std::exception &e) {
        const bool open = IdTCPClient1.connected();
        IdTCPClient1.disconnect();
        if (open) {
            qv::showMessage(QStringLiteral("Error receiving file: ") + qv::errorText(e));
        }
    }
}

void TfrmReceive::Button2Click()
{
    SendAllFilesInDirectory(qv::dataTestFolder());
}

void TfrmReceive::SendAllFilesInDirectory(const QString &folder)
{
    if (!QDir(folder).exists()) {
        qv::showMessage(QStringLiteral("Directory does not exist: ") + folder);
        return;
    }
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        try {
            SendFileRequest(path);
            QFile file(path);
            if (file.exists() && !file.remove()) {
                qv::raise(file.errorString());
            }
        } catch (const std::exception &e) {
            qv::showMessage(
                QStringLiteral("Error sending file: %1, Error: %2").arg(path, qv::errorText(e)));
        }
    }
    qv::showMessage(QStringLiteral("All files in the directory have been sent and deleted."));
}

namespace
{

// Puts fileName into the live receiver window and runs its request handler.
void requestThroughReceiver(const QString &fileName, QObject *Sender)
{
    if (!frmReceive) {
        return;
    }
    frmReceive->edFileName->setText(fileName);
    frmReceive->btReqClick(Sender);
}

} // namespace
