/*
 * Loads the configuration first and creates the login window only when that succeeds. A load
 * failure goes to reportUncaught with showStartError and returns nullptr.
 */
#include "programstart.h"

#include "accounts/uLogin.h"
#include "platform/config.h"
#include "platform/environment.h"
#include "platform/messages.h"

namespace qv
{

TfrmLogin *openMainForm()
{
    try {
        setConfig(Config::load(Config::defaultPath()));
    } catch (const std::exception &e) {
        reportUncaught(e, showStartError);
        return nullptr;
    }
    auto *login = new TfrmLogin();
    login->show();
    return login;
}

} // namespace qv
