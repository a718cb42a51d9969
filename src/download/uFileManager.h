#pragma once

#include <QWidget>

class QTimer;

namespace qv {
class MemoView;
}

// The hidden download scheduler window. Its first Timer6 tick asks the file
// server, once, for every file of the day so far that the data folder lacks
// (the backlog pass); from then on each Timer7 tick asks for the current
// minute's pair until both files are there (the minute pass). It decides by
// existence tests on "./Data/" + name and never reads a data file.
class TfrmFileManager : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmFileManager(QWidget *parent = nullptr);

    qv::MemoView *mmDate;      // hidden; the keys the scheduler is done with, one a line
    qv::MemoView *mmStockList; // never written and never read
    QTimer *Timer6;
    QTimer *Timer7;
    int gOne = 0; // 0 until the backlog pass has run, then 1

    void FormCreate();
    void Timer6Timer();
    void Timer7Timer();

    // Not invoked by anything in the program; lines go to standard output.
    void DeleteAllFilesInDirectory(const QString &folder);
    bool IsFileLocked(const QString &path);
    void TryCloseFile(const QString &path);

private:
    // A message box opened inside a pass lets timer ticks through; these keep
    // a second pass of the same timer from starting meanwhile.
    bool m_inTimer6 = false;
    bool m_inTimer7 = false;
};

extern TfrmFileManager *frmFileManager;
