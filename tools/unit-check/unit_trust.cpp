#include "tools/unit-check/unit_trust.h"

#include "app/platform/keychain_secure_store.h"
#include "app/providers/certificate_pins.h"

namespace nubrela::check {

QCoro::Task<ChosenTrust> chooseTrust(TrustRequest request, Configuration config) {
    if (request.pin) co_return ChosenTrust{CertificateTrust::pinned(*request.pin), {}};
    const CertificateTrust unpinned =
        request.trustOnFirstUse ? CertificateTrust{} : CertificateTrust::verifiedOnly();
    // Over plain HTTP there is no key to check, and no reason to wake the secure store.
    if (!request.profile || !config.useHttps()) co_return ChosenTrust{unpinned, {}};

    KeychainSecureStore store(request.profile->secureStoreServiceName());
    CertificatePins pins(store);
    const CertificateTrust stored = co_await pins.trustFor(config);
    if (!stored.pinnedKey.isEmpty()) co_return ChosenTrust{stored, {}};
    // The pins offer first use only for an entry they read and found no pin in for this place: an
    // entry they could not read may hold a pin, and a check without it would prove nothing.
    if (!stored.pinOnFirstUse)
        co_return ChosenTrust{{},
                              QStringLiteral("the pin of \"%1\" cannot be read from the secure store \"%2\"")
                                  .arg(config.name(), request.profile->secureStoreServiceName())};
    co_return ChosenTrust{unpinned, {}};
}

} // namespace nubrela::check
