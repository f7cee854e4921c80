// The card's mutes: the operator's choice, and the redraw when the first mute ends.
#include "app/features/home/home_screen_state.h"

#include "app/monitoring/alert_mutes.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"

#include <algorithm>
#include <limits>

namespace nubrela {

QCoro::Task<> HomeScreenState::muteConfiguration(QString configId, MuteChoice choice) {
    AlertMutes &mutes = m_ctx.services.alertMutes();
    switch (choice) {
    case Unmute: co_await mutes.unmute(configId); break;
    case MuteOneHour: co_await mutes.muteFor(configId, AlertMutes::shortMute); break;
    case MuteEightHours: co_await mutes.muteFor(configId, AlertMutes::longMute); break;
    case MuteUntilUnmuted: co_await mutes.muteUntilUnmuted(configId); break;
    }
}

void HomeScreenState::armMuteEnd(const QDateTime &nextEnd) {
    m_muteEndTimer.stop();
    if (!nextEnd.isValid()) return;
    // A second late, so the mute has surely ended when the cards are drawn again.
    const qint64 wait = std::max<qint64>(0, m_ctx.services.alertMutes().now().msecsTo(nextEnd)) + 1'000;
    m_muteEndTimer.start(int(std::min<qint64>(wait, std::numeric_limits<int>::max())));
}

} // namespace nubrela
