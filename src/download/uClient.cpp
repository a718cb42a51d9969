#include "uClient.h"

#include <QLineEdit>
#include <QPushButton>

TfrmReceive *frmReceive = nullptr;

TfrmReceive::TfrmReceive(QWidget *parent)
    : QWidget(parent), edFileName(new QLineEdit(QStringLiteral("B20241127_0924.dat"), this)),
      btReq(new QPushButton(QStringLiteral("전송"), this))
{
    setWindowTitle(QStringLiteral("수신용"));
}

void TfrmReceive::btReqClick(QObject *) {}

void RequestDataFile(const QString &fileName, QObject *Sender)
{
    if (!frmReceive) {
        return;
    }
    frmReceive->edFileName->setText(fileName);
    frmReceive->btReqClick(Sender);
}
