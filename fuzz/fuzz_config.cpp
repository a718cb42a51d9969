// quorvent.ini: any file either loads or stops the start with one error that
// names the file on each of its lines; nothing crashes. A configuration that
// loads holds every value the start needs in a form the program can use, and
// no message ever shows the database password.
#include "fuzzcheck.h"
#include "platform/config.h"
#include "platform/connectionlines.h"
#include "platform/errors.h"
#include "platform/hostname.h"
#include "platform/privateprofile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <optional>

namespace
{

QTemporaryDir *tempDir;

// The file with another database password in the [database] line4 that the
// start reads, when that line decodes to a Password= key; nullopt otherwise.
std::optional<QByteArray> withOtherPassword(const QByteArray &file)
{
    qv::ProfileText text = qv::ProfileText::parse(file);
    const auto line = text.value(QStringLiteral("database"), QStringLiteral("line4"));
    const QString param = qv::decodeBase64(line.value_or(QString()));
    const qsizetype eq = param.indexOf(QLatin1Char('='));
    if (eq < 0 ||
        param.left(eq).trimmed().compare(QLatin1String("Password"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    const QString other = param.left(eq + 1) + (param.mid(eq + 1) == u"x" ? u"y" : u"x");
    text.setValue(QStringLiteral("database"), QStringLiteral("line4"),
                  QString::fromLatin1(other.toUtf8().toBase64()));
    return text.toBytes();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
}

// The error that loading path raises; empty when it loads.
QString loadError(const QString &path)
{
    try {
        qv::Config::load(path);
    } catch (const qv::Error &e) {
        return e.message();
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzzcheck::context() = "file " + fuzzcheck::show(file) + '\n';
    const QString path = tempDir->filePath(QStringLiteral("quorvent.ini"));
    write(path, file);

    QString message;
    try {
        qv::Config c = qv::Config::load(path);
        FUZZ_CHECK_EQ(c.path, path);
        FUZZ_CHECK_EQ(c.dbConnectionLines.size(), qsizetype(qv::kConnectionLineCount));
        for (int i = 1; i <= qv::kConnectionLineCount; ++i) {
            const QString param = qv::decodeBase64(c.dbConnectionLines[i - 1]);
            FUZZ_CHECK(qv::connectionParamProblem(i, param).isEmpty());
        }
        FUZZ_CHECK(qv::isHostAndPort(c.noticeHost));
        FUZZ_CHECK(qv::isHostName(c.fileServerHost));
        FUZZ_CHECK(c.fileServerPort != 0);
        FUZZ_CHECK(!c.legacyCodePage.isEmpty());
        // The SMS check reads what it can without the network and never
        // raises; the CA file is left out, as it could name any path here.
        c.smsCaFile.clear();
        for (const QString &problem : c.smsProblems()) {
            FUZZ_CHECK(problem.startsWith("Configuration file " + path + ": [sms] "));
        }
    } catch (const qv::Error &e) {
        message = e.message();
        FUZZ_CHECK(!message.isEmpty());
        for (const QString &line : message.split(QLatin1Char('\n'))) {
            FUZZ_CHECK(line.startsWith("Configuration file " + path));
        }
    }

    // Nothing the start says depends on the password: with another one, the
    // same file gives the same message. (A file the reader cannot read may
    // become readable with the line rewritten.)
    if (message.contains(QLatin1String(" cannot be read: "))) {
        return 0;
    }
    if (const auto other = withOtherPassword(file)) {
        fuzzcheck::context() += "with another password " + fuzzcheck::show(*other) + '\n';
        write(path, *other);
        FUZZ_CHECK_EQ(loadError(path), message);
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tempDir = new QTemporaryDir;
    FUZZ_CHECK(tempDir->isValid());
    return 0;
}
