// The auto-direct rows: the switch, the system it opens, and the repair of a choice whose system is gone.
#include "app/features/settings/settings_screen_state.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/dialog_presenter.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"
#include <QVariantMap>

namespace nubrela {

namespace {

// Runs on its own once started, so it completes even when the screen has closed meanwhile.
QCoro::Task<> writeAutoDirectPair(PreferencesStore &preferences, bool enabled, QString configId) {
    // The switch is written before the id, so when turning off, a lookup between the two writes
    // already finds it off. The id is taken by value because the caller's string may be gone once
    // the first wait suspends.
    co_await preferences.writeBool(store_keys::autoDirectAccessEnabled, enabled);
    co_await preferences.writeText(store_keys::autoDirectAccessConfigId, configId);
}

} // namespace

// Rows keep the order of the configuration list, which autoDirectIndex() relies on for its
// positions.
QVariantList SettingsScreenState::configOptions() const {
    QVariantList options;
    for (const Configuration &c : m_ctx.services.configurations().configurations())
        options.append(QVariantMap{{QStringLiteral("id"), c.id()}, {QStringLiteral("name"), c.name()}});
    return options;
}

// Gives -1 for an empty list and 0 when no id is chosen or the chosen one is missing, so 0 alone
// doesn't prove that the first system was picked. With systems A, B, C and C chosen it gives 2.
int SettingsScreenState::autoDirectIndex() const {
    const ConfigurationList &list = m_ctx.services.configurations().configurations();
    if (list.isEmpty()) return -1;
    if (!m_autoDirectConfigId.isEmpty())
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].id() == m_autoDirectConfigId) return int(i);
    return 0;
}

bool SettingsScreenState::autoDirectSystemRowDimmed() const {
    return !(m_autoDirectAccessEnabled && !m_ctx.services.configurations().configurations().isEmpty());
}

// Stays false until the preferences are loaded, even when the row is not dimmed.
bool SettingsScreenState::autoDirectSystemRowResponds() const {
    return m_prefsLoaded && !autoDirectSystemRowDimmed();
}

bool SettingsScreenState::hasConfiguration(const QString &id) const {
    for (const Configuration &c : m_ctx.services.configurations().configurations())
        if (c.id() == id) return true;
    return false;
}

// Resets a choice that can't be honoured. With systems A and B, the switch on and C stored, C is
// gone and both values are cleared. With no systems at all, either the switch or a leftover id is
// enough. A stale id with the switch off is left alone while other systems exist, since the lookup
// stops at the switch.
void SettingsScreenState::validateAutoDirectSelection() {
    const bool anyConfiguration = !m_ctx.services.configurations().configurations().isEmpty();
    const bool chosenSystemGone = anyConfiguration && m_autoDirectAccessEnabled &&
                                  !m_autoDirectConfigId.isEmpty() && !hasConfiguration(m_autoDirectConfigId);
    const bool nothingToOpen =
        !anyConfiguration && (m_autoDirectAccessEnabled || !m_autoDirectConfigId.isEmpty());
    if (chosenSystemGone || nothingToOpen) resetAutoDirect();
}

// The fields change and are redrawn before the first write, so the rows don't wait for the store.
QCoro::Task<> SettingsScreenState::resetAutoDirect() {
    m_autoDirectAccessEnabled = false;
    m_autoDirectConfigId.clear();
    redraw();
    co_await writeAutoDirectPair(m_ctx.services.preferences(), false, QString());
}

QCoro::Task<> SettingsScreenState::autoDirectAccessSwitched(bool on) {
    PreferencesStore &preferences = m_ctx.services.preferences();
    if (!on) {
        m_autoDirectAccessEnabled = false;
        // Forgetting the id as well means that switching on again asks for a system.
        m_autoDirectConfigId.clear();
        redraw();
        co_await writeAutoDirectPair(preferences, false, QString());
        co_return;
    }
    // The switch shows the stored choice until one has been made.
    redraw();
    if (m_ctx.services.configurations().configurations().isEmpty()) {
        notice(QStringLiteral("no_configs"));
        co_return;
    }

    // The picker can outlast this screen, so members are touched after each wait only once this
    // guard has been checked.
    const StillShown self(this);
    QString candidate = m_autoDirectConfigId;
    if (candidate.isEmpty()) {
        const std::optional<QString> picked = co_await showPickConfigDialog();
        // Cancelling leaves both fields and the store as they were, so the switch stays at its
        // earlier value.
        if (!self || !picked || picked->isEmpty()) co_return;
        candidate = *picked;
    }
    // An id kept while the switch was off may name a deleted system, so the operator picks anew.
    if (!hasConfiguration(candidate)) {
        const std::optional<QString> picked = co_await showPickConfigDialog();
        if (!self || !picked || picked->isEmpty()) co_return;
        candidate = *picked;
    }
    // Both fields are set together, only once there is a candidate, so the switch is never shown
    // on without an id.
    m_autoDirectAccessEnabled = true;
    m_autoDirectConfigId = candidate;
    redraw();
    co_await writeAutoDirectPair(preferences, true, candidate);
}

QCoro::Task<std::optional<QString>> SettingsScreenState::showPickConfigDialog() {
    QList<PickOption> options;
    for (const Configuration &c : m_ctx.services.configurations().configurations())
        options.append({.id = c.id(), .label = c.name()});
    Services &services = m_ctx.services;
    co_return co_await m_ctx.dialogs.pick(services.tr(QStringLiteral("auto_direct_pick_system")), options,
                                          services.tr(QStringLiteral("cancel")));
}

void SettingsScreenState::setAutoDirectConfigId(const QString &id) {
    // An unknown id is not stored; the redraw puts the row back to the current choice.
    if (!hasConfiguration(id)) {
        redraw();
        return;
    }
    m_autoDirectConfigId = id;
    redraw();
    writeText(store_keys::autoDirectAccessConfigId, id);
}

} // namespace nubrela
