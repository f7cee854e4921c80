#include "app/platform/testing/fake_preferences_store.h"

namespace nubrela {

std::optional<bool> FakePreferencesStore::readBool(const QString &key) const {
    const auto found = m_values.constFind(key);
    if (found == m_values.cend() || found->typeId() != QMetaType::Bool) return std::nullopt;
    return found->toBool();
}

std::optional<QString> FakePreferencesStore::readText(const QString &key) const {
    const auto found = m_values.constFind(key);
    if (found == m_values.cend() || found->typeId() != QMetaType::QString) return std::nullopt;
    return found->toString();
}

QCoro::Task<bool> FakePreferencesStore::writeBool(QString key, bool value) {
    ++m_writeCount;
    if (fails(Operation::writeBool, key)) co_return false;
    m_values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> FakePreferencesStore::writeText(QString key, QString value) {
    ++m_writeCount;
    if (fails(Operation::writeText, key)) co_return false;
    m_values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> FakePreferencesStore::remove(QString key) {
    if (fails(Operation::remove, key)) co_return false;
    m_values.remove(key);
    co_return true;
}

void FakePreferencesStore::setFailing(Operation operation, const QString &key) {
    m_failures.insert({int(operation), key});
}

bool FakePreferencesStore::fails(Operation operation, const QString &key) const {
    return m_failures.contains({int(operation), key}) || m_failures.contains({int(operation), QString()});
}

} // namespace nubrela
