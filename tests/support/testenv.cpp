#include "testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace qvtest {

Sandbox::Sandbox(const QDateTime &start) : m_oldCwd(QDir::currentPath()), m_clock(start)
{
    QVERIFY2(m_dir.isValid(), "temporary folder");
    QDir::setCurrent(m_dir.path());
    qv::setProgramDir(m_dir.path());
    qv::setClock(&m_clock);
}

Sandbox::~Sandbox()
{
    qv::setClock(nullptr);
    qv::setProgramDir(QString());
    QDir::setCurrent(m_oldCwd);
}

QDateTime today(int h, int m, int s)
{
    return QDateTime(QDate::currentDate(), QTime(h, m, s));
}

QStringList pairNames(const QStringList &keys)
{
    QStringList names;
    for (const QString &key : keys) {
        names << QStringLiteral("B") + key + QStringLiteral(".dat")
              << QStringLiteral("S") + key + QStringLiteral(".dat");
    }
    return names;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

} // namespace qvtest
