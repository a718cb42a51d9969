/*
 * Defines the global analysis window pointer and sets the window's title.
 */
#include "Unit1.h"

TfrmMain *frmMain = nullptr;

TfrmMain::TfrmMain(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Tavrune Corp. Data"));
}
