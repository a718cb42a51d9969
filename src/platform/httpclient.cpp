#include "httpclient.h"

#include "errors.h"

#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace qv
{

namespace
{

void ensureCurlInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t collectBody(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// Keeps the last status line seen (a 100 Continue comes before the real one).
size_t collectStatusLine(char *data, size_t size, size_t count, void *target)
{
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        *static_cast<QString *>(target) = QString::fromLatin1(line);
    }
    return size * count;
}

// Adds the extra CA file to the certificates libcurl has already put into the
// TLS context's store (the trust store), instead of replacing them as
// CURLOPT_CAINFO would.
struct ExtraCa {
    QByteArray path;
    bool failed = false;
};

CURLcode addExtraCa(CURL *, void *sslContext, void *data)
{
    auto *extra = static_cast<ExtraCa *>(data);
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
    if (!store || X509_STORE_load_file(store, extra->path.constData()) != 1) {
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
    ensureCurlInit();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        raise(QStringLiteral("Unable to start an HTTP request"));
    }
    CURL *c = curl.get();
    HttpResponse response;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    const QByteArray url = request.url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.protocols.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, collectStatusLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &response.statusLine);

    const QByteArray trustStore = request.trustStoreFile.toLocal8Bit();
    if (!trustStore.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, trustStore.constData());
    }
    ExtraCa extraCa{request.extraCaFile.toLocal8Bit()};
    if (!extraCa.path.isEmpty()) {
        // A cached store would be shared with later requests; this one is
        // changed for this request alone.
        curl_easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        if (curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, addExtraCa) != CURLE_OK) {
            raise(QStringLiteral("This build's TLS library cannot add CA certificates"));
        }
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &extraCa);
    }

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const auto &[name, value] : request.headers) {
        const QByteArray line = name + ": " + value;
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

    if (request.method != "GET" && request.method != "POST") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    if (!request.body.isEmpty() || request.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }

    const CURLcode rc = curl_easy_perform(c);
    if (extraCa.failed) {
        raise(QStringLiteral("Unable to read CA certificates from %1").arg(request.extraCaFile));
    }
    if (rc != CURLE_OK) {
        const QString detail = errorBuffer[0] ? QString::fromUtf8(errorBuffer)
                                              : QString::fromUtf8(curl_easy_strerror(rc));
        raise(detail);
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    return response;
}

} // namespace qv
