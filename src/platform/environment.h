#pragma once

#include <QDateTime>
#include <QString>

namespace qv {

class Clock;
struct Config;

// The one place from which windows and logic take what they depend on: the
// clock, the configuration and the program's folder. The program sets them at
// start-up; tests set them to a ManualClock, a temporary folder and the like.

const Clock &clock();
QDateTime now(); // clock().now()
void setClock(const Clock *clock); // not owned; nullptr restores the system clock

const Config &config();
void setConfig(const Config &config);

// The folder of the program file, with a trailing '/'. Defaults to
// QCoreApplication::applicationDirPath(); tests point it at a temporary folder.
QString programDir();

// True when the program is a portable copy (places.h): the marker file lies
// beside the program file.
bool programIsPortable();

// A folder set here stands for a copy of the program whose marker is not
// looked for: portable as given. Empty restores the program's own folder.
void setProgramDir(const QString &dir, bool portable = true);

} // namespace qv
