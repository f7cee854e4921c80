/*
 * Builds the console screen's parts from one browser platform, created on the first call, and a
 * new speech service each time.
 */
#include "app/screens/web_console_screen_state.h"

#include "app/screens/speech_dispatcher_service.h"
#include "app/screens/web/web_engine_platform.h"

namespace nubrela {

WebConsoleScreenParts productWebConsoleScreenParts(const Durations &durations) {
    static WebEngineBrowserPlatform browser;
    return {browser, std::make_unique<SpeechDispatcherService>(durations.speechCallLimit)};
}

} // namespace nubrela
