/*
 * Keeps certificate decisions in a hash from a key's text form to an entry, with one mutex
 * guarding the hash and both counters. A lookup that finds nothing current runs the caller's judge
 * and stores the answer through keep(), the same way in as for decisions taken elsewhere. Expired
 * entries are not swept: they stay until replaced, evicted or cleared.
 */
#include "app/service/certificate_verdicts.h"

#include <QMutexLocker>

#include <algorithm>

namespace nubrela {

CertificateVerdicts &CertificateVerdicts::shared() {
    static CertificateVerdicts verdicts;
    return verdicts;
}

QString CertificateVerdicts::keyText(const VerdictKey &key) {
    // Digests in hexadecimal and a host name have no spaces: the parts cannot run into each other.
    return key.host.toLower() + QLatin1Char(' ') + QString::number(key.port) + QLatin1Char(' ') +
           (key.isConfiguredUnit ? QLatin1Char('u') : QLatin1Char('o')) + QLatin1Char(' ') +
           QString::fromLatin1(key.fingerprintSha256.toHex()) + QLatin1Char(' ') +
           QString::fromLatin1(key.trust.pinnedKey.toHex()) + QLatin1Char(' ') +
           (key.trust.pinOnFirstUse ? QLatin1Char('f') : QLatin1Char('a')) + QLatin1Char(' ') +
           QString::number(key.rootsGeneration);
}

CertificateCheck CertificateVerdicts::judged(const VerdictKey &key, const QDateTime &validUntil,
                                             const Judge &judge) {
    const QString text = keyText(key);
    {
        const QMutexLocker lock(&m_mutex);
        const auto found = m_verdicts.constFind(text);
        // At validUntil itself the entry no longer counts, and the certificate is judged again.
        if (found != m_verdicts.cend() && QDateTime::currentDateTimeUtc() < found->validUntil)
            return found->check;
        // Two threads that miss on the same key both count and both judge; the later keep()
        // replaces the earlier entry.
        ++m_judgements;
    }
    // Judged without the lock: a verification may take a while, and other units' lookups go on.
    CertificateCheck check = judge();
    keep(key, validUntil, check);
    return check;
}

void CertificateVerdicts::keep(const VerdictKey &key, const QDateTime &validUntil,
                               const CertificateCheck &check) {
    if (key.fingerprintSha256.isEmpty()) return; // no certificate, nothing to recognise it by
    const QString text = keyText(key);
    const QMutexLocker lock(&m_mutex);
    // Keeping a known key again gives it a new number, so it becomes the newest; a lookup leaves
    // the order alone.
    m_verdicts.insert(text, Entry{check, validUntil, ++m_keeps});
    if (m_verdicts.size() <= kMaxVerdicts) return;
    // An insert adds at most one entry, so removing one restores the limit: 2049 becomes 2048.
    const auto oldest = std::min_element(m_verdicts.begin(), m_verdicts.end(),
                                         [](const Entry &a, const Entry &b) { return a.keptAt < b.keptAt; });
    m_verdicts.erase(oldest);
}

void CertificateVerdicts::clear() {
    const QMutexLocker lock(&m_mutex);
    m_verdicts.clear();
}

quint64 CertificateVerdicts::judgements() const {
    const QMutexLocker lock(&m_mutex);
    return m_judgements;
}

} // namespace nubrela
