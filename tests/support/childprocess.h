#pragma once

class QProcess;

namespace qvtest
{

// Makes a process the test starts end with the test: the child is killed when
// the test process ends, however it ends (a failed check, an exception, a
// crash). The kernel ties this to the thread that starts the child, so start
// it from the thread that runs the test functions.
void endWithTest(QProcess &process);

} // namespace qvtest
