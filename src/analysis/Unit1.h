/*
 * Declares the analysis window type and its global instance pointer.
 */
#pragma once

#include <QWidget>

// The analysis window.
class TfrmMain : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
};

extern TfrmMain *frmMain;
