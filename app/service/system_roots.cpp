#include "app/service/system_roots.h"

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QSslConfiguration>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <vector>

namespace nubrela {

namespace {

std::atomic<int> g_timesRead{0};

struct X509Free {
    void operator()(X509 *certificate) const { X509_free(certificate); }
};
using OwnedX509 = std::unique_ptr<X509, X509Free>;

// Through DER, so that whichever TLS backend made the certificate, the verification reads the same bytes.
OwnedX509 toX509(const QSslCertificate &certificate) {
    const QByteArray der = certificate.toDer();
    const auto *bytes = reinterpret_cast<const unsigned char *>(der.constData());
    return OwnedX509(d2i_X509(nullptr, &bytes, long(der.size())));
}

QList<QSslCertificate> readSystemRoots() {
    g_timesRead.fetch_add(1);
    return QSslConfiguration::systemCaCertificates();
}

} // namespace

struct SystemRoots::Store {
    // Only read once filled, which the library allows from any number of threads at once.
    X509_STORE *roots = X509_STORE_new();
    ~Store() { X509_STORE_free(roots); }
};

std::shared_ptr<const SystemRoots> SystemRoots::current() {
    // Read where the library would read them, on the first verification, not at start-up.
    static const QList<QSslCertificate> system = readSystemRoots();
    static QMutex mutex;
    static QList<QSslCertificate> builtWith;
    static std::shared_ptr<const SystemRoots> built;
    static quint64 generations = 0;
    // The program's own roots are few (none, as a rule): comparing them costs next to nothing.
    const QList<QSslCertificate> own = QSslConfiguration::defaultConfiguration().caCertificates();
    const QMutexLocker lock(&mutex);
    if (!built || own != builtWith) {
        builtWith = own;
        built = std::make_shared<const SystemRoots>(own + system, ++generations);
    }
    return built;
}

int SystemRoots::timesRead() {
    return g_timesRead.load();
}

SystemRoots::SystemRoots(const QList<QSslCertificate> &roots, quint64 generation)
    : m_store(std::make_unique<Store>())
    , m_generation(generation) {
    for (const QSslCertificate &root : roots) {
        // The store takes its own reference; a root that does not parse is simply not trusted.
        if (const OwnedX509 parsed = toX509(root)) X509_STORE_add_cert(m_store->roots, parsed.get());
    }
}

SystemRoots::~SystemRoots() = default;

bool SystemRoots::verifies(const QList<QSslCertificate> &chain, const QString &host) const {
    if (chain.isEmpty() || host.isEmpty()) return false;
    const OwnedX509 peer = toX509(chain.first());
    if (!peer) return false;
    std::vector<OwnedX509> sent;
    STACK_OF(X509) *intermediates = sk_X509_new_null();
    for (qsizetype i = 1; i < chain.size(); ++i) {
        if (OwnedX509 parsed = toX509(chain.at(i))) {
            sk_X509_push(intermediates, parsed.get());
            sent.push_back(std::move(parsed));
        }
    }
    X509_STORE_CTX *context = X509_STORE_CTX_new();
    bool verified = false;
    if (context && X509_STORE_CTX_init(context, m_store->roots, peer.get(), intermediates) == 1) {
        X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(context);
        X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        // An address is matched against the certificate's addresses, never against its names.
        const QByteArray name = host.toUtf8();
        const bool named =
            QHostAddress(host).isNull()
                ? X509_VERIFY_PARAM_set1_host(param, name.constData(), std::size_t(name.size())) == 1
                : X509_VERIFY_PARAM_set1_ip_asc(param, name.constData()) == 1;
        verified = named && X509_verify_cert(context) == 1;
    }
    X509_STORE_CTX_free(context);
    sk_X509_free(intermediates); // the certificates themselves are freed by `sent`
    return verified;
}

} // namespace nubrela
