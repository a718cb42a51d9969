#pragma once

#include "messages.h"

#include <QObject>

namespace qv {

// Shows message boxes and the error box as modal Qt dialogs. While a box is
// open the event loop runs, so timers keep ticking, as the windows expect.
class QtMessageSink final : public MessageSink
{
public:
    void show(MessageKind kind, const QString &text) override;
};

// Connects signal to a handler that runs inside qv::guarded, so an error the
// handler does not catch reaches the error box and never Qt's event loop.
template<typename Sender, typename Signal, typename Handler>
QMetaObject::Connection connectGuarded(Sender *sender, Signal signal, const QObject *context,
                                       Handler handler)
{
    return QObject::connect(sender, signal, context,
                            [handler = std::move(handler)]() mutable { guarded(handler); });
}

} // namespace qv
