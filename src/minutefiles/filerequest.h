#pragma once

#include <QString>

class QObject;

namespace qv
{

// Asks the file server for a missing data file. The windows that load data
// files call RequestDataFile; the receiver, which lives above them, installs
// the function that sends the request while it exists. Callers test for
// "./Data/" + fileName first. With no requester installed it does nothing.
using DataFileRequester = void (*)(const QString &fileName, QObject *Sender);

// Installs (or, with nullptr, removes) the one requester. Window thread only.
void setDataFileRequester(DataFileRequester requester);

} // namespace qv

void RequestDataFile(const QString &fileName, QObject *Sender);
