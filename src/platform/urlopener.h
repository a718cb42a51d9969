#pragma once

#include <QList>
#include <QUrl>

namespace qv {

// Opening an address in the member's default browser goes through this seam.
// The program installs the desktop opener; tests install a recorder and assert
// on the addresses instead of starting a browser.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual void open(const QUrl &url) = 0;
};

// Installs opener (not owned) and returns the one it replaces. With none
// installed, the address is only written to standard error.
UrlOpener *setUrlOpener(UrlOpener *opener);

// Hands url to the installed opener; whether a browser came up is not examined.
void openUrl(const QUrl &url);

// Records every address instead of opening it; installed for its lifetime.
class UrlRecorder : public UrlOpener
{
public:
    UrlRecorder();
    ~UrlRecorder() override;
    UrlRecorder(const UrlRecorder &) = delete;
    UrlRecorder &operator=(const UrlRecorder &) = delete;

    void open(const QUrl &url) override { m_urls.append(url); }
    const QList<QUrl> &urls() const { return m_urls; }

private:
    QList<QUrl> m_urls;
    UrlOpener *m_previous;
};

} // namespace qv
