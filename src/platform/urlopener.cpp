#include "urlopener.h"

#include <atomic>
#include <cstdio>

namespace qv {

namespace {
std::atomic<UrlOpener *> g_opener{nullptr};
}

UrlOpener *setUrlOpener(UrlOpener *opener)
{
    return g_opener.exchange(opener);
}

void openUrl(const QUrl &url)
{
    if (UrlOpener *opener = g_opener.load()) {
        opener->open(url);
        return;
    }
    std::fprintf(stderr, "open %s\n", url.toString().toUtf8().constData());
}

UrlRecorder::UrlRecorder() : m_previous(setUrlOpener(this)) {}

UrlRecorder::~UrlRecorder()
{
    setUrlOpener(m_previous);
}

} // namespace qv
