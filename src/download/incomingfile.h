#pragma once

#include <QByteArray>
#include <QString>

namespace qv
{

// The receiver's data folder opened for storing. It must be a real directory:
// one that is missing is created with its missing parents, but a symbolic link
// under the folder's name is refused whatever it leads to, so no file is ever
// created outside the folder. Files are then made relative to the opened
// folder, so swapping the folder for a link afterwards changes nothing.
class StoreFolder
{
public:
    explicit StoreFolder(const QString &folder); // a trailing '/' is allowed
    ~StoreFolder();
    StoreFolder(const StoreFolder &) = delete;
    StoreFolder &operator=(const StoreFolder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// One received file on its way into a StoreFolder. The content goes into a
// fresh temporary file in the folder itself; commit() renames it over the
// final name, which replaces whatever entry had that name (a link itself,
// never its target), an empty folder too. A folder with contents, or one that
// cannot be removed, is left as it is and the commit fails
// (nameHeldByFolder()). So a file appears under its final name only when
// every byte has been written. The first failure is kept; later writes do
// nothing, so the caller can go on taking the content off the connection. The
// temporary file is removed on failure and when the object goes uncommitted.
class IncomingFile
{
public:
    IncomingFile(const StoreFolder &folder, const QString &name);
    ~IncomingFile();
    IncomingFile(const IncomingFile &) = delete;
    IncomingFile &operator=(const IncomingFile &) = delete;

    void write(const char *data, qsizetype size);
    bool commit(); // false when anything failed

    bool failed() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; } // the system's reason
    // True when the commit failed on a folder under the name that could not
    // be removed or replaced: errorString() is "Is a directory" for one with
    // contents, else the system's reason (busy, no permission, ...).
    bool nameHeldByFolder() const { return m_nameHeldByFolder; }

private:
    void fail(int error);
    void discard();
    bool renameOverName(); // errno set when false

    int m_dirFd;
    QByteArray m_name;
    QByteArray m_tempName;
    int m_fd = -1;
    QString m_error;
    bool m_nameHeldByFolder = false;
};

} // namespace qv
