#pragma once

#include "app/platform/login_startup.h"

namespace nubrela {

// The login entry in memory; `writable` false makes every write fail as a read-only folder would.
class FakeLoginStartup final : public LoginStartup {
public:
    bool isEnabled() const override { return enabled; }
    bool enable(bool hidden) override {
        if (!writable) return false;
        enabled = true;
        startHidden = hidden;
        return true;
    }
    bool disable() override {
        if (!writable) return !enabled;
        enabled = false;
        return true;
    }

    bool writable = true;
    bool enabled = false;
    bool startHidden = false;
};

} // namespace nubrela
