#pragma once

#include "app/platform/biometric_authenticator.h"

#include <QCoro/QCoroTimer>
#include <QList>
#include <QStringList>

#include <chrono>
#include <optional>

namespace nubrela::testing {

// Answers at once with `supported` and `succeeds`, telling the prompts in `prompts` first; with
// `holdOpen` an attempt waits until answerWith() or cancel(), with `holdSupport` the support
// question until it is cleared.
class FakeBiometricAuthenticator final : public BiometricAuthenticator {
public:
    QCoro::Task<bool> isDeviceSupported() override {
        ++supportQueries;
        while (holdSupport) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return supported;
    }
    QCoro::Task<bool> authenticate(QString reason, PromptHandler onPrompt) override {
        reasons.append(reason);
        if (onPrompt)
            for (const BiometricPrompt prompt : prompts) onPrompt(prompt);
        if (!holdOpen) co_return succeeds;
        m_waiting = true;
        // Polled rather than awaited on a signal: this fake is no QObject.
        while (!m_answer) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        m_waiting = false;
        const bool recognised = *m_answer;
        m_answer.reset();
        co_return recognised;
    }
    void cancel() override {
        ++cancels;
        if (m_waiting) m_answer = false;
    }
    void answerWith(bool recognised) { m_answer = recognised; }
    bool waiting() const { return m_waiting && !m_answer; }

    bool supported = true;
    bool succeeds = true;
    bool holdOpen = false;
    bool holdSupport = false;
    QList<BiometricPrompt> prompts;
    int supportQueries = 0;
    int cancels = 0;
    QStringList reasons;

private:
    bool m_waiting = false;
    std::optional<bool> m_answer;
};

} // namespace nubrela::testing
