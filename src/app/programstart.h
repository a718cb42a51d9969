#pragma once

class TfrmLogin;

namespace qv
{

// Loads the configuration and opens the login window, the program's main form.
// A configuration that cannot be used is written to standard error and shown
// in the error box, and nothing opens: the program must not reach a wrong
// address. Returns the login window, or nullptr after such an error.
TfrmLogin *openMainForm();

} // namespace qv
