#pragma once

namespace nubrela {

// Whether the desktop starts the program when the operator logs in.
class LoginStartup {
public:
    virtual ~LoginStartup() = default;

    virtual bool isEnabled() const = 0;
    // Writes (or rewrites) the entry; `startHidden` starts the program in the tray, windowless.
    // False when it could not be written.
    virtual bool enable(bool startHidden) = 0;
    // False when an entry is still there afterwards.
    virtual bool disable() = 0;
};

} // namespace nubrela
