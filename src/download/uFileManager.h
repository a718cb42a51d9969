#pragma once

#include <QWidget>

// The hidden download scheduler window.
class TfrmFileManager : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmFileManager(QWidget *parent = nullptr);
};

extern TfrmFileManager *frmFileManager;
