#include "fileserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

// quorvent_fileserver --root DIR [--port N]
// Serves DIR on 127.0.0.1:N (5000 unless given; 0 lets the system choose) and
// prints the port it listens on as the first line of its output.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves the files of a folder to the data file receiver."));
    parser.addHelpOption();
    const QCommandLineOption rootOption(QStringLiteral("root"), QStringLiteral("Folder to serve."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                                        QStringLiteral("N"), QStringLiteral("5000"));
    parser.addOption(rootOption);
    parser.addOption(portOption);
    // process() exits on --help or an unknown option, before anything below runs.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The range check matters because quint16(port) below would wrap, e.g. 65536 to 0. Usage
    // errors exit with 2 and runtime failures with 1.
    if (!parser.isSet(rootOption) || !portOk || port > 65535) {
        std::fprintf(stderr, "usage: quorvent_fileserver --root DIR [--port N]\n");
        return 2;
    }
    if (!QFileInfo(parser.value(rootOption)).isDir()) {
        std::fprintf(stderr, "no such folder: %s\n", qPrintable(parser.value(rootOption)));
        return 1;
    }
    FileServer server(parser.value(rootOption));
    if (!server.listen(quint16(port))) {
        std::fprintf(stderr, "cannot serve %s on port %u: %s\n",
                     qPrintable(parser.value(rootOption)), port, qPrintable(server.errorString()));
        return 1;
    }
    // With port 0 this is the port the system chose. Flushing sends it at once when standard
    // output is a pipe another process reads.
    std::printf("%u\n", unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}
