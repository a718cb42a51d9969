#pragma once

#include "urlopener.h"

namespace qv {

// Opens addresses with the desktop's default handler (the browser for http/https).
class DesktopUrlOpener final : public UrlOpener
{
public:
    void open(const QUrl &url) override;
};

} // namespace qv
