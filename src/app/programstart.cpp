#include "programstart.h"

#include "accounts/uLogin.h"
#include "platform/config.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/messages.h"

#include <cstdio>

namespace qv
{

TfrmLogin *openMainForm()
{
    try {
        setConfig(Config::load(Config::defaultPath()));
    } catch (const std::exception &e) {
        // Started from a script, a service or on a virtual screen, nobody may
        // see the box: the terminal gets the same text (one problem a line)
        // first, so the start does not seem to hang.
        const QString text = errorText(e);
        std::fputs(text.toUtf8().append('\n').constData(), stderr);
        std::fflush(stderr);
        showErrorBox(text);
        return nullptr;
    }
    auto *login = new TfrmLogin();
    login->show();
    return login;
}

} // namespace qv
