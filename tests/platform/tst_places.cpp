#include "platform/environment.h"
#include "platform/places.h"
#include "testenv.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Where each file lives, decided from the program's folder, the marker, the
// environment and the install folders alone: every case without the real home.
class PlacesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachFileHasItsPlace_data();
    void eachFileHasItsPlace();
    void firstExistingPlaceIsTaken_data();
    void firstExistingPlaceIsTaken();
    void runningProgramIsDecidedByItsMarkerAndHome();
};

namespace
{

// The inputs of a program in /opt/qv, started in /work/here by /home/kim, for
// the prefix /usr; each row changes what it is about.
qv::PlaceInputs inputs(bool portable, const QString &xdgData = QString(),
                       const QString &xdgConfig = QString(), const QString &configVar = QString())
{
    qv::PlaceInputs in;
    in.programDir = QStringLiteral("/opt/qv/");
    in.portable = portable;
    in.workingDir = QStringLiteral("/work/here");
    in.home = QStringLiteral("/home/kim");
    in.xdgDataHome = xdgData;
    in.xdgConfigHome = xdgConfig;
    in.configVariable = configVar;
    in.systemConfigDir = QStringLiteral("/etc");
    in.installedDataDir = QStringLiteral("/usr/share");
    return in;
}

const QStringList kDefaultConfigs = {"/opt/qv/quorvent.ini",
                                     "/home/kim/.config/quorvent/quorvent.ini",
                                     "/etc/quorvent/quorvent.ini"};
const QString kShare = QStringLiteral("/home/kim/.local/share/quorvent/");

} // namespace

void PlacesTest::eachFileHasItsPlace_data()
{
    QTest::addColumn<qv::PlaceInputs>("in");
    QTest::addColumn<QString>("userDir");     // settings.ini lies here
    QTest::addColumn<QString>("receiver");    // the receiver's Data folder
    QTest::addColumn<QString>("test");        // the existence tests' Data folder
    QTest::addColumn<QString>("load");        // the loads' Data folder
    QTest::addColumn<QStringList>("configs"); // looked at in this order
    QTest::addColumn<QStringList>("manuals"); // folders looked at in this order

    const QStringList manuals = {"/opt/qv/", "/usr/share/quorvent/"};

    // Marker beside the program: everything beside it, the XDG folders unused.
    QTest::newRow("portable") << inputs(true) << "/opt/qv/"
                              << "/opt/qv/Data/"
                              << "./Data/"
                              << "/work/here/Data/" << kDefaultConfigs << manuals;
    QTest::newRow("portable, XDG data folder set")
        << inputs(true, "/xdg/data") << "/opt/qv/"
        << "/opt/qv/Data/"
        << "./Data/"
        << "/work/here/Data/" << kDefaultConfigs << manuals;
    qv::PlaceInputs noSlash = inputs(true);
    noSlash.programDir = QStringLiteral("/opt/qv");
    noSlash.workingDir = QStringLiteral("/");
    QTest::newRow("portable, folders without a closing slash")
        << noSlash << "/opt/qv/"
        << "/opt/qv/Data/"
        << "./Data/"
        << "/Data/" << kDefaultConfigs << manuals;

    // No marker: installed, the user's data folder for all three Data forms.
    QTest::newRow("installed, XDG unset")
        << inputs(false) << kShare << kShare + "Data/" << kShare + "Data/" << kShare + "Data/"
        << kDefaultConfigs << manuals;
    QTest::newRow("installed, XDG data folder set")
        << inputs(false, "/xdg/data/") << "/xdg/data/quorvent/"
        << "/xdg/data/quorvent/Data/"
        << "/xdg/data/quorvent/Data/"
        << "/xdg/data/quorvent/Data/" << kDefaultConfigs << manuals;
    QTest::newRow("installed, XDG data folder relative: ignored")
        << inputs(false, "xdg/data") << kShare << kShare + "Data/" << kShare + "Data/"
        << kShare + "Data/" << kDefaultConfigs << manuals;

    // The configuration: the same order for both kinds of program.
    const QStringList xdgConfigs = {"/opt/qv/quorvent.ini", "/xdg/config/quorvent/quorvent.ini",
                                    "/etc/quorvent/quorvent.ini"};
    QTest::newRow("installed, XDG config folder set")
        << inputs(false, {}, "/xdg/config") << kShare << kShare + "Data/" << kShare + "Data/"
        << kShare + "Data/" << xdgConfigs << manuals;
    QTest::newRow("portable, XDG config folder set")
        << inputs(true, {}, "/xdg/config") << "/opt/qv/"
        << "/opt/qv/Data/"
        << "./Data/"
        << "/work/here/Data/" << xdgConfigs << manuals;
    QTest::newRow("installed, XDG config folder relative: ignored")
        << inputs(false, {}, "config") << kShare << kShare + "Data/" << kShare + "Data/"
        << kShare + "Data/" << kDefaultConfigs << manuals;
    QTest::newRow("installed, QUORVENT_CONFIG set: that file alone")
        << inputs(false, {}, "/xdg/config", "site.ini") << kShare << kShare + "Data/"
        << kShare + "Data/" << kShare + "Data/" << QStringList{"site.ini"} << manuals;
    QTest::newRow("portable, QUORVENT_CONFIG set: that file alone")
        << inputs(true, {}, {}, "/srv/q.ini") << "/opt/qv/"
        << "/opt/qv/Data/"
        << "./Data/"
        << "/work/here/Data/" << QStringList{"/srv/q.ini"} << manuals;

    // Another install prefix moves the system's configuration and the manual.
    qv::PlaceInputs local = inputs(false);
    local.systemConfigDir = QStringLiteral("/usr/local/etc");
    local.installedDataDir = QStringLiteral("/usr/local/share");
    QTest::newRow("installed under /usr/local")
        << local << kShare << kShare + "Data/" << kShare + "Data/" << kShare + "Data/"
        << QStringList{"/opt/qv/quorvent.ini", "/home/kim/.config/quorvent/quorvent.ini",
                       "/usr/local/etc/quorvent/quorvent.ini"}
        << QStringList{"/opt/qv/", "/usr/local/share/quorvent/"};
}

void PlacesTest::eachFileHasItsPlace()
{
    QFETCH(qv::PlaceInputs, in);
    QFETCH(QString, userDir);
    QFETCH(QString, receiver);
    QFETCH(QString, test);
    QFETCH(QString, load);
    QFETCH(QStringList, configs);
    QFETCH(QStringList, manuals);

    const qv::Places p = qv::decidePlaces(in);
    QCOMPARE(p.portable, in.portable);
    QCOMPARE(p.userDir, userDir);
    QCOMPARE(p.settingsFile, userDir + "settings.ini");
    QCOMPARE(p.receiverDataFolder, receiver);
    QCOMPARE(p.dataTestFolder, test);
    QCOMPARE(p.dataLoadFolder, load);
    QCOMPARE(p.configFiles, configs);
    QCOMPARE(p.configNamedByVariable, !in.configVariable.isEmpty());
    QCOMPARE(p.manualFolders, manuals);
    // An installed program writes nothing outside the user's home.
    if (!in.portable && !QDir::isAbsolutePath(in.xdgDataHome)) {
        QVERIFY(p.userDir.startsWith(in.home + "/"));
    }
}

void PlacesTest::firstExistingPlaceIsTaken_data()
{
    QTest::addColumn<QList<bool>>("present"); // of the three places, in order
    QTest::addColumn<int>("taken");           // -1: none
    QTest::newRow("none") << QList<bool>{false, false, false} << -1;
    QTest::newRow("first only") << QList<bool>{true, false, false} << 0;
    QTest::newRow("second only") << QList<bool>{false, true, false} << 1;
    QTest::newRow("third only") << QList<bool>{false, false, true} << 2;
    QTest::newRow("second and third") << QList<bool>{false, true, true} << 1;
    QTest::newRow("all") << QList<bool>{true, true, true} << 0;
}

void PlacesTest::firstExistingPlaceIsTaken()
{
    QFETCH(QList<bool>, present);
    QFETCH(int, taken);
    QTemporaryDir dir;
    QStringList paths;
    for (qsizetype i = 0; i < present.size(); ++i) {
        paths << dir.filePath(QStringLiteral("place%1/quorvent.ini").arg(i));
        if (present[i]) {
            qvtest::writeFile(paths.last(), "[notice]\n");
        }
    }
    QCOMPARE(qv::firstExisting(paths), taken < 0 ? QString() : paths[taken]);
}

// The places of the running program come from the same rule: the build puts
// the marker beside this test program, and an installed one without XDG
// variables keeps its files under $HOME.
void PlacesTest::runningProgramIsDecidedByItsMarkerAndHome()
{
    QVERIFY(qv::programIsPortable());
    QCOMPARE(qv::places().settingsFile, qv::programDir() + "settings.ini");

    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_DATA_HOME");
    qv::setProgramDir(home.filePath("bin"), false);
    const qv::Places p = qv::places();
    qv::setProgramDir(QString());
    qputenv("HOME", oldHome);
    QVERIFY(!p.portable);
    QCOMPARE(p.settingsFile, home.path() + "/.local/share/quorvent/settings.ini");
    QCOMPARE(p.dataTestFolder, home.path() + "/.local/share/quorvent/Data/");
}

QTEST_GUILESS_MAIN(PlacesTest)
#include "tst_places.moc"
