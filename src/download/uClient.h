#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// The hidden receiver window: the program's one link to the file server.
class TfrmReceive : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmReceive(QWidget *parent = nullptr);

    QLineEdit *edFileName;
    QPushButton *btReq;

    void btReqClick(QObject *Sender);
};

extern TfrmReceive *frmReceive;

// The request operation every part uses to ask for a missing data file: puts
// fileName into frmReceive->edFileName and runs its request handler. Callers
// test for "./Data/" + fileName first. Without a receiver window it does nothing.
void RequestDataFile(const QString &fileName, QObject *Sender);
