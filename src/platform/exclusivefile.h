#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qv
{

// "Open with no sharing", emulated with a non-blocking exclusive advisory lock
// (flock) that the program's own readers and writers of data files take. A file
// that one of them holds is "in use" for the others; files held open by other
// programs are not detected.

// Reads the whole file under the lock; raises qv::Error when the file cannot be
// opened, is locked, or cannot be read.
QByteArray readFileExclusive(const QString &path);
// The same into bytes, whose storage is reused when it is unshared and large
// enough.
void readFileExclusive(const QString &path, QByteArray &bytes);

// Creates or empties path and writes bytes under the lock; raises on failure.
void writeFileExclusive(const QString &path, QByteArrayView bytes);

// True when the existing file can be opened for reading and locked at once.
bool canOpenExclusive(const QString &path);

} // namespace qv
