/*
 * Passes each address to QDesktopServices, which picks the desktop's default handler.
 */
#include "desktopurlopener.h"

#include <QDesktopServices>

namespace qv {

void DesktopUrlOpener::open(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

} // namespace qv
