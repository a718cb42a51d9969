// Writes a generated trading day's B and S minute files into a folder, for the
// reference file server and the demo.
//
//   make-demo-day [--date YYYY-MM-DD] [--from HH:MM] [--to HH:MM] FOLDER
//
// The date defaults to today, the range to the whole day (09:00 to 15:20).

#include "daygen.h"
#include "platform/errors.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a generated trading day's minute data files."));
    parser.addHelpOption();
    const QCommandLineOption dateOpt(QStringLiteral("date"),
                                     QStringLiteral("Trading day (YYYY-MM-DD), default today."),
                                     QStringLiteral("date"));
    const QCommandLineOption fromOpt(QStringLiteral("from"),
                                     QStringLiteral("First minute (HH:MM), default 09:00."),
                                     QStringLiteral("time"), QStringLiteral("09:00"));
    const QCommandLineOption toOpt(QStringLiteral("to"),
                                   QStringLiteral("Last minute (HH:MM), default 15:20."),
                                   QStringLiteral("time"), QStringLiteral("15:20"));
    parser.addOptions({dateOpt, fromOpt, toOpt});
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("Folder to write the files into."));
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    // A date not in ISO form gives an invalid QDate, which the check below rejects.
    const QDate date = parser.isSet(dateOpt) ? QDate::fromString(parser.value(dateOpt), Qt::ISODate)
                                             : QDate::currentDate();
    // The "HH:mm" format needs two-digit hours, so "9:05" is invalid while "09:05" passes. When an
    // option is absent, its default string is parsed here.
    const QTime from = QTime::fromString(parser.value(fromOpt), QStringLiteral("HH:mm"));
    const QTime to = QTime::fromString(parser.value(toOpt), QStringLiteral("HH:mm"));
    // Any bad input prints the full help and exits with 2, unlike the exit code 1 of a write
    // failure.
    if (args.size() != 1 || !date.isValid() || !from.isValid() || !to.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return 2;
    }
    try {
        // writeFiles clips the range to 09:00..15:20. So a range wholly outside the day, or one
        // whose from is later than its to, prints 0 files written rather than failing.
        const int n = qvtools::TradingDay(date).writeFiles(args.first(), from, to);
        std::printf("%d files written to %s\n", n, qPrintable(args.first()));
    } catch (const std::exception &e) {
        // Failures raised by writeFiles, in creating the folder or writing a file, end here and
        // exit with 1.
        std::fprintf(stderr, "make-demo-day: %s\n", qPrintable(qv::errorText(e)));
        return 1;
    }
    return 0;
}
