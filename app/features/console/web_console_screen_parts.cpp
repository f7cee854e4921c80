/*
 * Supplies the console with its browser platform, speech client and warm-up, and makes the hooks
 * that ready a browser environment before the console opens. The browser platform and the warm-up
 * are shared by the process, so what the prepare hook warms waits in the same warm-up that the
 * console is handed. The speech client is made anew for each set of parts. Both hooks work out the
 * folder from the same configuration, so abandon discards under the name that prepare used.
 */
#include "app/features/console/web_console_screen_state.h"

#include "app/features/console/web_view_addresses.h"
#include "app/platform/browser/browser_warm_up.h"
#include "app/platform/browser/web_engine_platform.h"
#include "app/platform/path_service.h"
#include "app/platform/speech_dispatcher_service.h"
#include "app/screens/services.h"

#include <QCoreApplication>

namespace nubrela {

namespace {

WebEngineBrowserPlatform &productBrowser() {
    static WebEngineBrowserPlatform browser;
    return browser;
}

BrowserWarmUp *productWarmUpInstance = nullptr;

// The lifetime is taken from the durations of the call that creates the instance; later calls get
// that instance whatever they pass.
BrowserWarmUp &productWarmUp(const Durations &durations) {
    if (!productWarmUpInstance) {
        productWarmUpInstance = new BrowserWarmUp(productBrowser(), durations.consoleWarmLifetime);
        // A profile still held goes before the browser engine ends with the application.
        qAddPostRoutine([] {
            delete productWarmUpInstance;
            productWarmUpInstance = nullptr;
        });
    }
    return *productWarmUpInstance;
}

} // namespace

WebConsoleScreenParts productWebConsoleScreenParts(const Durations &durations) {
    return {productBrowser(), std::make_unique<SpeechDispatcherService>(durations.speechCallLimit),
            &productWarmUp(durations)};
}

// The hooks keep references to both arguments, which must outlive the returned preparation.
ScreenFactory::Preparation webConsolePreparation(BrowserPlatform &browser, BrowserWarmUp &warmUp) {
    // Without the runtime or a support folder the console shows why itself; nothing to warm.
    const auto folderOf = [&browser](ScreenContext &context, const ScreenArgs &args) -> QString {
        if (!args.configuration || !browser.runtimeVersion()) return {};
        const QString supportFolder = context.services.platform().paths.applicationSupportFolder();
        if (supportFolder.isEmpty()) return {};
        return consoleUserDataFolder(supportFolder, *args.configuration);
    };
    return {
        .prepare =
            [&warmUp, folderOf](ScreenContext &context, const ScreenArgs &args) {
                const QString folder = folderOf(context, args);
                // A folder that is not empty also proves that a configuration is present, which
                // the next line dereferences.
                if (!folder.isEmpty())
                    warmUp.prepare(folder, consoleEnvironmentTrust(context.services, *args.configuration));
            },
        .abandon = [&warmUp, folderOf](ScreenContext &context,
                                       const ScreenArgs &args) { warmUp.discard(folderOf(context, args)); },
    };
}

ScreenFactory::Preparation productWebConsolePreparation(const Durations &durations) {
    return webConsolePreparation(productBrowser(), productWarmUp(durations));
}

} // namespace nubrela
