#pragma once

#include "app/platform/profile.h"
#include "app/screens/services.h"

#include <QObject>

#include <memory>
#include <vector>

namespace nubrela {

class FileDialogs;

// Sets up the application's platform services, in a fixed order and each on its own: one that
// fails prints one line, stays unavailable (every operation fails) and the next one follows, so
// the application always starts.
class PlatformRegistry {
public:
    // `fileDialogs` is the main window's; it outlives the registry. The stores keep the data of
    // `profile`, which the program has applied to the application before.
    explicit PlatformRegistry(FileDialogs &fileDialogs, const Profile &profile = Profile::standard());
    ~PlatformRegistry();
    PlatformRegistry(const PlatformRegistry &) = delete;
    PlatformRegistry &operator=(const PlatformRegistry &) = delete;

    PlatformServices services();

    // The line printed for a service whose registration threw or yielded nothing: which one, why,
    // and that its stand-in answers in its place.
    static QString failureLine(const QString &serviceName, const QString &error);

private:
    struct Holder;
    std::unique_ptr<Holder> m;
};

} // namespace nubrela
