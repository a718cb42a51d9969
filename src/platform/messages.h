#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <utility>

namespace qv {

// Every message box and the error box go through this one seam. The program
// installs a sink that opens modal Qt dialogs; tests install a recorder so that
// they can assert on exact texts without a dialog blocking the run.
enum class MessageKind {
    Message, // a plain message box with an OK button
    Error,   // the platform's error box for uncaught handler errors
};

class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual void show(MessageKind kind, const QString &text) = 0;
};

// Installs sink (not owned) and returns the one it replaces. With no sink
// installed, texts go to standard error.
MessageSink *setMessageSink(MessageSink *sink);

void showMessage(const QString &text);
void showErrorBox(const QString &text);

// The error box of the start (the configuration, the member connection, the
// notice check): the text, one problem a line, goes to standard error first
// and then to the box. Started from a script or on a virtual screen nobody
// may see the box, and the box is modal: written after it, nothing would
// reach the terminal while the start seems to hang.
void showStartError(const QString &text);

// Shows an escaped error's text through show: the error box (showErrorBox),
// or the start's error box (showStartError).
void reportUncaught(const std::exception &e, void (*show)(const QString &) = showErrorBox) noexcept;

// Runs f and sends any error that escapes it to the error box. Every handler
// connected to a Qt signal runs inside this guard so no exception ever reaches
// Qt's event loop.
template<typename F>
void guarded(F &&f, void (*show)(const QString &) = showErrorBox) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (const std::exception &e) {
        reportUncaught(e, show);
    } catch (...) {
        show(QStringLiteral("Unknown error"));
    }
}

// guarded() for the start's handlers: an escaped error goes to
// showStartError().
template<typename F> void guardedStart(F &&f) noexcept
{
    guarded(std::forward<F>(f), showStartError);
}

// Records every text instead of showing it; installed for its lifetime.
class MessageRecorder : public MessageSink
{
public:
    struct Entry {
        MessageKind kind;
        QString text;
        bool operator==(const Entry &) const = default;
    };

    MessageRecorder();
    ~MessageRecorder() override;
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    void show(MessageKind kind, const QString &text) override;

    const QList<Entry> &entries() const { return m_entries; }
    QStringList messages() const; // texts of plain message boxes, in order
    QStringList errors() const;   // texts of error boxes, in order
    void clear() { m_entries.clear(); }

private:
    QList<Entry> m_entries;
    MessageSink *m_previous;
};

} // namespace qv
