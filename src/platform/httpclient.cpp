/*
 * Sends one HTTP(S) request through libcurl's easy interface, and says before any network use why
 * a URL or an extra CA file cannot serve. parseUrl and loadCaFile are the only readers of those
 * two inputs. httpPerform calls them first and raises with their reason, while urlProblem and
 * caFileProblem run them only for the reason and drop the result. The parsed URL and the loaded
 * certificates are then lent to the curl handle. The certificates reach the TLS context through
 * the addExtraCa callback and the ExtraCa record it shares with httpPerform, and two callbacks
 * fill the HttpResponse body and status line during the transfer.
 */
#include "httpclient.h"

#include "errors.h"
#include "hostname.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv
{

namespace
{

// call_once runs curl_global_init a single time for the process; any other thread that arrives
// meanwhile waits until it has finished.
void ensureCurlInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returning any count other than size * count makes libcurl stop the transfer with an error, so
// every chunk is taken whole.
size_t collectBody(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// Keeps the last status line seen (a 100 Continue comes before the real one).
size_t collectStatusLine(char *data, size_t size, size_t count, void *target)
{
    // Each call carries one header line, whose trailing CR LF trimmed() strips; only lines
    // beginning "HTTP/" replace the kept text, so ordinary headers leave it alone.
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        *static_cast<QString *>(target) = QString::fromLatin1(line);
    }
    return size * count;
}

struct UrlDeleter {
    void operator()(CURLU *u) const { curl_url_cleanup(u); }
};
using ParsedUrl = std::unique_ptr<CURLU, UrlDeleter>;

// The one reading of a URL that both the request and urlProblem() make;
// problem gets the reason when the URL cannot be sent.
ParsedUrl parseUrl(const QString &url, const QByteArray &protocols, QString &problem)
{
    // libcurl also takes "https:/host" and "https:///host"; the scheme must be
    // written in full.
    QStringList schemes;
    for (const QByteArray &p : protocols.split(',')) {
        schemes << QString::fromLatin1(p.trimmed()) + QStringLiteral("://");
    }
    if (std::none_of(schemes.begin(), schemes.end(), [&](const QString &scheme) {
            return url.startsWith(scheme, Qt::CaseInsensitive);
        })) {
        problem = QStringLiteral("it does not begin with ") + schemes.join(QStringLiteral(" or "));
        return {};
    }
    // A null handle from curl_url() is taken as an allocation failure.
    ParsedUrl parsed(curl_url());
    if (!parsed) {
        problem = QStringLiteral("out of memory");
        return {};
    }
    // CURLU_NON_SUPPORT_SCHEME lets libcurl parse schemes its build lacks, leaving the choice of
    // scheme to the prefix check above.
    switch (const CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, url.toUtf8().constData(),
                                              CURLU_NON_SUPPORT_SCHEME)) {
    case CURLUE_OK:
        break;
    case CURLUE_NO_HOST:
        problem = QStringLiteral("it names no host");
        return {};
    case CURLUE_BAD_HOSTNAME:
        problem = QStringLiteral("its host is not a name or an IP address");
        return {};
    case CURLUE_BAD_PORT_NUMBER:
        problem = QStringLiteral("its port is not a number from 1 to 65535");
        return {};
    // Any other failure keeps libcurl's own text for its code.
    default:
        problem = QString::fromUtf8(curl_url_strerror(rc));
        return {};
    }
    char *host = nullptr;
    char *port = nullptr;
    curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0);
    // CURLU_DEFAULT_PORT yields the scheme's port when the URL names none, e.g. "443" for https,
    // so portNumber below always sees digits for a well-formed URL.
    curl_url_get(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
    QString hostText = QString::fromUtf8(host ? host : "");
    const QString portText = QString::fromUtf8(port ? port : "");
    curl_free(host);
    curl_free(port);
    // An IPv6 host comes back in brackets ("[::1]"), and isHostName takes it without them.
    if (hostText.startsWith(QLatin1Char('[')) && hostText.endsWith(QLatin1Char(']'))) {
        hostText = hostText.mid(1, hostText.size() - 2);
    }
    // libcurl leaves names such as "-a" or "a..b" to the resolver.
    if (hostText.isEmpty()) {
        problem = QStringLiteral("it names no host");
    } else if (!isHostName(hostText)) {
        problem = QStringLiteral("its host is not a name or an IP address");
    } else if (!portNumber(portText)) {
        problem = QStringLiteral("its port is not a number from 1 to 65535");
    }
    // problem must be empty on entry, since any text already in it refuses the URL here even when
    // every check passed; both callers pass a fresh string.
    return problem.isEmpty() ? std::move(parsed) : ParsedUrl();
}

struct X509StackDeleter {
    // sk_X509_pop_free frees each certificate along with the stack, so the stack owns whatever is
    // pushed onto it.
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};
using CaCertificates = std::unique_ptr<STACK_OF(X509), X509StackDeleter>;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The bytes of a regular file. Opened without waiting (a FIFO would block an
// ordinary open until a writer comes) and refused unless regular (a device
// may never end).
QString readRegularFile(const QString &path, QByteArray &bytes)
{
    // O_CLOEXEC keeps the descriptor out of child processes, and O_NOCTTY stops a terminal from
    // becoming the controlling one before the type check refuses it.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno == ENOENT ? QStringLiteral("no such file") : errnoText(errno);
    }
    QString problem;
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        problem = errnoText(errno);
    } else if (S_ISDIR(st.st_mode)) {
        problem = QStringLiteral("it is a folder");
    } else if (!S_ISREG(st.st_mode)) {
        problem = QStringLiteral("it is not a regular file");
    }
    char buffer[65536];
    // The loop runs only when the checks above passed: EINTR retries the read, any other error
    // ends it with its text, and a read of zero is end of file.
    while (problem.isEmpty()) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            problem = errnoText(errno);
        }
    }
    ::close(fd);
    // Empty on success, with the file appended to bytes, which is not cleared first.
    return problem;
}

// The one loading of an extra CA file that both the request and
// caFileProblem() make: its certificates, or problem set.
CaCertificates loadCaFile(const QString &path, QString &problem)
{
    QByteArray pem;
    // problem is overwritten here, so text left in it by a caller does not carry over.
    problem = readRegularFile(path, pem);
    if (!problem.isEmpty()) {
        return {};
    }
    if (pem.isEmpty()) {
        problem = QStringLiteral("it is empty");
        return {};
    }
    CaCertificates certs(sk_X509_new_null());
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())),
                                                  BIO_free);
    // A failed allocation of certs or bio leaves infos null, which the count check below turns
    // into "it holds no PEM certificate".
    STACK_OF(X509_INFO) *infos =
        certs && bio ? PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    for (int i = 0; infos && i < sk_X509_INFO_num(infos); ++i) {
        X509_INFO *info = sk_X509_INFO_value(infos, i);
        // sk_X509_push returns the new count, positive on success; a failed push leaves the
        // certificate in info, to be freed along with infos.
        if (info->x509 && sk_X509_push(certs.get(), info->x509) > 0) {
            info->x509 = nullptr; // now owned by certs
        }
    }
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
    // Parsing can leave entries on OpenSSL's per-thread error queue, and clearing them keeps them
    // out of later TLS calls on this thread.
    ERR_clear_error();
    if (!certs || sk_X509_num(certs.get()) == 0) {
        problem = QStringLiteral("it holds no PEM certificate");
        return {};
    }
    return certs;
}

// Adds the extra CA certificates to those libcurl has already put into the
// TLS context's store (the trust store), instead of replacing them as
// CURLOPT_CAINFO would.
struct ExtraCa {
    // Handed to the TLS context on each handshake; owned here, not by libcurl.
    CaCertificates certs;
    // Set by addExtraCa so httpPerform can name the CA file once the transfer has failed.
    bool failed = false;
};

// libcurl calls this with the SSL_CTX before the handshake. The first certificate the store
// refuses ends the loop by nulling store, and the error code returned makes libcurl abort the
// transfer.
CURLcode addExtraCa(CURL *, void *sslContext, void *data)
{
    auto *extra = static_cast<ExtraCa *>(data);
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
    for (int i = 0; store && i < sk_X509_num(extra->certs.get()); ++i) {
        if (X509_STORE_add_cert(store, sk_X509_value(extra->certs.get(), i)) != 1) {
            store = nullptr;
        }
    }
    if (!store) {
        ERR_clear_error();
        extra->failed = true;
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

} // namespace

HttpResponse httpPerform(const HttpRequest &request)
{
    // Both are read before libcurl starts, so what they lack is said before
    // anything is sent; they outlive the handle that uses them.
    QString problem;
    // Both readings come before curl_easy_init, so an unusable URL or CA file raises before any
    // handle exists.
    const ParsedUrl url = parseUrl(request.url, request.protocols, problem);
    if (!url) {
        raise(QStringLiteral("Unable to send to %1: %2").arg(request.url, problem));
    }
    ExtraCa extraCa;
    if (!request.extraCaFile.isEmpty()) {
        extraCa.certs = loadCaFile(request.extraCaFile, problem);
        if (!extraCa.certs) {
            raise(QStringLiteral("Unable to read CA certificates from %1: %2")
                      .arg(request.extraCaFile, problem));
        }
    }

    ensureCurlInit();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        raise(QStringLiteral("Unable to start an HTTP request"));
    }
    CURL *c = curl.get();
    HttpResponse response;
    // libcurl writes its failure text here, so the buffer must live until curl_easy_perform
    // returns, as this frame ensures.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The handle takes the parsed object rather than text, so libcurl uses exactly the URL
    // parseUrl checked.
    curl_easy_setopt(c, CURLOPT_CURLU, url.get());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from installing signal handlers or raising signals, which it could otherwise
    // do for resolver time-outs.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // The same list the prefix check used, so the transfer is held to the schemes parseUrl
    // accepted.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.protocols.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, collectStatusLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &response.statusLine);

    // An empty path leaves libcurl's default CA bundle in place.
    const QByteArray trustStore = request.trustStoreFile.toLocal8Bit();
    if (!trustStore.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, trustStore.constData());
    }
    if (extraCa.certs) {
        // A cached store would be shared with later requests; this one is
        // changed for this request alone.
        curl_easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        // A TLS backend without an SSL_CTX callback rejects the option, which raises before
        // anything is sent.
        if (curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, addExtraCa) != CURLE_OK) {
            raise(QStringLiteral("This build's TLS library cannot add CA certificates"));
        }
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &extraCa);
    }

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const auto &[name, value] : request.headers) {
        const QByteArray line = name + ": " + value;
        // curl_slist_append returns the list's head, which after the first call is the pointer
        // headers already holds, and reset() with it would free the list. Ownership is therefore
        // released and taken back; on null, headers still owns the old list.
        curl_slist *grown = curl_slist_append(headers.get(), line.constData());
        if (!grown) {
            raise(QStringLiteral("Out of memory building HTTP headers"));
        }
        (void)headers.release();
        headers.reset(grown);
    }
    if (headers) {
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    }

    // GET is libcurl's default and POST follows from setting POSTFIELDS below; any other method is
    // sent as written.
    if (request.method != "GET" && request.method != "POST") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    // The size is given explicitly, so the body may hold NUL bytes, and a POST with an empty body
    // still goes out with size 0.
    if (!request.body.isEmpty() || request.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }

    const CURLcode rc = curl_easy_perform(c);
    // Checked before rc, so a CA store failure names the file instead of showing libcurl's generic
    // certificate error.
    if (extraCa.failed) {
        raise(QStringLiteral("Unable to add the CA certificates of %1").arg(request.extraCaFile));
    }
    if (rc != CURLE_OK) {
        const QString detail = errorBuffer[0] ? QString::fromUtf8(errorBuffer)
                                              : QString::fromUtf8(curl_easy_strerror(rc));
        raise(detail);
    }
    long status = 0;
    // A whole answer of any status arrives here; 4xx and 5xx do not make perform fail.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    return response;
}

QString urlProblem(const QString &url, const QByteArray &protocols)
{
    QString problem;
    // The parsed handle is freed as soon as it is dropped; only the reason is kept.
    parseUrl(url, protocols, problem);
    return problem;
}

QString caFileProblem(const QString &path)
{
    QString problem;
    loadCaFile(path, problem);
    return problem;
}

} // namespace qv
