// The analysis window's automatic refresh: every 100 ms in automatic mode a
// pool task checks for a new minute whose two files are present and has the
// window thread reload it.
#include "Unit1.h"
#include "minutefiles/timeslot.h"
#include "platform/environment.h"
#include "platform/radiogroup.h"
#include "platform/tasks.h"

#include <QDateTimeEdit>
#include <QTimer>

void TfrmMain::Timer8Timer(QObject *)
{
    if (rgReal->itemIndex() != 1) {
        return;
    }
    qv::runOnPool([watch = std::shared_ptr<const qv::MinuteWatch>(m_watch),
                   window = QPointer<TfrmMain>(this),
                   timer = QPointer<QTimer>(Timer8)] { NewMinuteCheck(watch, window, timer); });
}

void TfrmMain::NewMinuteCheck(std::shared_ptr<const qv::MinuteWatch> watch,
                              QPointer<TfrmMain> window, QPointer<QTimer> timer)
{
    const QString seen = watch->lastKey();
    const std::optional<QString> key = qv::newMinuteToReload(qv::now(), *watch);
    if (!key) {
        return;
    }
    // The pointers are only followed on the window thread, where the window
    // and its timer live and die.
    qv::syncCall([&] {
        if (!window) {
            return;
        }
        try {
            window->NewMinuteReload(*key, timer.data(), seen);
        } catch (const std::exception &) {
            // An error that escapes a step ends this reload quietly; the
            // checks go on at the next tick.
        }
    });
}

void TfrmMain::NewMinuteReload(const QString &minuteKey, QObject *Sender, const QString &seenKey)
{
    // Several checks of one minute can pass before the first reload: only the
    // first reloads. A check that waited while a later minute was reloaded
    // must not take the pickers back; keys order as their minutes do.
    const QString pickerKey = qv::timeSlotKey(DateTimePicker2->dateTime());
    if (minuteKey == pickerKey || (minuteKey < pickerKey && pickerKey != seenKey)) {
        return;
    }
    DateTimePicker2->setDateTime(qv::reloadMoment(minuteKey, qv::now()));
    Button17Click(Sender);
    Button5Click(Sender);
    Button10Click(Sender);
    DateTimePicker4->setDateTime(qv::reloadMoment(minuteKey, qv::now()));
    Button23Click(Sender);
    Button13Click(Sender);
    Button14Click(Sender);
    Button19Click(Sender);
    ++pgMCnt;
}
