#include "uFileManager.h"

TfrmFileManager *frmFileManager = nullptr;

TfrmFileManager::TfrmFileManager(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("파일다운및 관리화면"));
}
