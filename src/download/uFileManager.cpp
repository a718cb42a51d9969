/*
 * Schedules requests for the buy and sell files of each time-slot key on two 100 ms timers that
 * share gOne and the mmDate lines. Timer6 acts only while gOne is 0. It appends every key of
 * timeSlotWindow(now) to mmDate, passes each missing file name to RequestDataFile, then sets gOne
 * to 1. From then on Timer7 handles the current key alone, until both of its files exist. The
 * remaining methods forward to the filesweep functions.
 */
#include "uFileManager.h"

#include "filesweep.h"
#include "minutefiles/datafolder.h"
#include "minutefiles/timeslot.h"
#include "platform/environment.h"
#include "platform/memoview.h"
#include "platform/qtmessagesink.h"
#include "uClient.h"

#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

TfrmFileManager *frmFileManager = nullptr;

namespace
{

bool dataFileExists(const QString &name)
{
    return qv::isDataFile(qv::dataTestPath(name));
}

// Requests each file of key's pair that the data folder lacks, buy side first.
void requestMissingPair(const QString &key, QObject *sender)
{
    const QString buy = qv::buyFileName(key);
    if (!dataFileExists(buy)) {
        RequestDataFile(buy, sender);
    }
    const QString sell = qv::sellFileName(key);
    if (!dataFileExists(sell)) {
        RequestDataFile(sell, sender);
    }
}

} // namespace

TfrmFileManager::TfrmFileManager(QWidget *parent)
    : QWidget(parent), mmDate(new qv::MemoView(this)), mmStockList(new qv::MemoView(this)),
      Timer6(new QTimer(this)), Timer7(new QTimer(this))
{
    setWindowTitle(QStringLiteral("파일다운및 관리화면"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mmDate);
    layout->addWidget(mmStockList);
    mmDate->setVisible(false);

    // FormCreate zeroes gOne before the timers start, so the first Timer6 tick runs the backlog
    // pass.
    qv::guarded([this] { FormCreate(); });

    Timer6->setInterval(100);
    Timer7->setInterval(100);
    qv::connectGuarded(Timer6, &QTimer::timeout, this, [this] { Timer6Timer(); });
    qv::connectGuarded(Timer7, &QTimer::timeout, this, [this] { Timer7Timer(); });
    Timer6->start();
    Timer7->start();
}

void TfrmFileManager::FormCreate()
{
    gOne = 0;
}

void TfrmFileManager::Timer6Timer()
{
    if (m_inTimer6) {
        return;
    }
    // The rollback clears the flag on every return below, the early ones included.
    QScopedValueRollback<bool> running(m_inTimer6, true);
    if (gOne != 0) {
        return;
    }
    qv::MemoLines &keys = mmDate->lines();
    for (const QString &key : qv::timeSlotWindow(qv::now())) {
        keys.add(key);
    }
    for (int i = 0; i < keys.count(); ++i) {
        requestMissingPair(keys.line(i), Timer6);
    }
    // Set only after the requests, so Timer7 returns at once until this pass has finished.
    gOne = 1;
}

void TfrmFileManager::Timer7Timer()
{
    if (m_inTimer7) {
        return;
    }
    QScopedValueRollback<bool> running(m_inTimer7, true);
    if (gOne != 1) {
        return;
    }
    const QDateTime now = qv::now();
    const QString key = qv::timeSlotKey(now);
    if (mmDate->lines().indexOf(key) >= 0) {
        return;
    }
    // No requests from 15:21 on: at 15:20 the value is 1520 and the pass goes on; at 15:21 it is
    // 1521 and returns.
    if (now.time().hour() * 100 + now.time().minute() >= 1521) {
        return;
    }
    requestMissingPair(key, Timer7);
    // Until both files exist the key stays out of mmDate, so each tick requests whatever is still
    // missing.
    if (dataFileExists(qv::buyFileName(key)) && dataFileExists(qv::sellFileName(key))) {
        mmDate->lines().add(key);
    }
}

void TfrmFileManager::DeleteAllFilesInDirectory(const QString &folder)
{
    qv::deleteAllFilesInDirectory(folder, [](const QString &line) {
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    });
}

bool TfrmFileManager::IsFileLocked(const QString &path)
{
    return qv::isFileLocked(path);
}

void TfrmFileManager::TryCloseFile(const QString &path)
{
    qv::tryCloseFile(path);
}
