#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace nubrela {

// What the reader asks of the user while an attempt runs, as the platform's service reports it.
enum class BiometricPrompt {
    placeFinger, // a press reader waits for a finger
    swipeFinger, // a swipe reader waits for a swipe
    placeAgain,  // the scan could not be read: once more
    swipeAgain,
    swipeTooShort,
    fingerNotCentered,
    removeAndRetry,
    noMatch, // the finger is not an enrolled one; the attempt goes on while tries remain
};

// The operating system's own login check (a fingerprint reader on Linux). A device without a
// reader, or without an enrolled finger, does not support it.
class BiometricAuthenticator {
public:
    using PromptHandler = std::function<void(BiometricPrompt)>;

    virtual ~BiometricAuthenticator() = default;

    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    // True when the user was recognised; false when the attempt failed, was cancelled or could not
    // be made. A platform without a prompt of its own leaves the reason to the caller to show;
    // onPrompt (may be empty) hears what the reader expects, each time that changes.
    virtual QCoro::Task<bool> authenticate(QString reason, PromptHandler onPrompt) = 0;
    // Ends the attempt under way as not recognised; nothing happens when none runs.
    virtual void cancel() = 0;
};

} // namespace nubrela
