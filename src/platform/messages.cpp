/*
 * Routes message and error texts to one process-wide sink, swapped atomically, and falls back to
 * standard error when none is installed. MessageRecorder installs itself when constructed and puts
 * back the sink it replaced when destroyed, so nested recorders restore the right sink only when
 * destroyed in reverse order of creation.
 */
#include "messages.h"

#include "errors.h"

#include <QStringList>

#include <atomic>
#include <cstdio>

namespace qv {

namespace {
std::atomic<MessageSink *> g_sink{nullptr};
}

MessageSink *setMessageSink(MessageSink *sink)
{
    return g_sink.exchange(sink);
}

static void deliver(MessageKind kind, const QString &text)
{
    if (MessageSink *sink = g_sink.load()) {
        sink->show(kind, text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

void showMessage(const QString &text)
{
    deliver(MessageKind::Message, text);
}

void showErrorBox(const QString &text)
{
    deliver(MessageKind::Error, text);
}

void showStartError(const QString &text)
{
    std::fputs(text.toUtf8().append('\n').constData(), stderr);
    std::fflush(stderr);
    if (MessageSink *sink = g_sink.load()) {
        sink->show(MessageKind::Error, text);
    }
}

void reportUncaught(const std::exception &e, void (*show)(const QString &)) noexcept
{
    try {
        show(errorText(e));
    } catch (...) {
        // Catches a failure while building or showing the text, so nothing escapes this noexcept
        // function.
        std::fputs("error while reporting an error\n", stderr);
    }
}

MessageRecorder::MessageRecorder() : m_previous(setMessageSink(this)) {}

MessageRecorder::~MessageRecorder()
{
    setMessageSink(m_previous);
}

void MessageRecorder::show(MessageKind kind, const QString &text)
{
    m_entries.append({kind, text});
}

QStringList MessageRecorder::messages() const
{
    QStringList out;
    // Entries keep their order of arrival, so the filtered list keeps it too.
    for (const auto &e : m_entries) {
        if (e.kind == MessageKind::Message) {
            out << e.text;
        }
    }
    return out;
}

QStringList MessageRecorder::errors() const
{
    QStringList out;
    for (const auto &e : m_entries) {
        if (e.kind == MessageKind::Error) {
            out << e.text;
        }
    }
    return out;
}

} // namespace qv
