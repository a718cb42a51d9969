/*
 * Keeps one process-wide requester pointer; RequestDataFile forwards each call to it, or does
 * nothing while it is null.
 */
#include "filerequest.h"

namespace
{
qv::DataFileRequester g_requester = nullptr;
}

namespace qv
{

void setDataFileRequester(DataFileRequester requester)
{
    g_requester = requester;
}

} // namespace qv

void RequestDataFile(const QString &fileName, QObject *Sender)
{
    if (g_requester) {
        g_requester(fileName, Sender);
    }
}
