/*
 * Compares the properties of a QmlTexts object with the translation table of the language in
 * force. The properties are listed through Qt's meta-object, so a new key or property is covered
 * without a change here. One test checks the texts at the start and the other after setLocale(),
 * where a single signal has to announce the change for all of them.
 */
#include "app/features/common/qml_texts.h"
#include "app/localization/app_localizations.h"
#include "app/platform/testing/fake_preferences_store.h"
#include "app/providers/language_provider.h"
#include "app/screens/translations.h"

#include <QCoro/QCoroTask>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QString>

#include <gtest/gtest.h>

namespace {

using namespace nubrela;

// What the views see of a language: every property of the texts object but its language code.
QHash<QString, QString> viewTexts(const QmlTexts &texts) {
    QHash<QString, QString> seen;
    const QMetaObject &meta = *texts.metaObject();
    // Starts at propertyOffset() to leave out what QObject itself declares, such as `objectName`,
    // which is not a text.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (QLatin1String(property.name()) == QLatin1String("languageCode")) continue;
        seen.insert(QString::fromLatin1(property.name()), property.read(&texts).toString());
    }
    return seen;
}

void expectTheLanguage(const QmlTexts &texts, const QString &code) {
    const auto table = AppLocalizations::load(code);
    ASSERT_TRUE(table);
    EXPECT_EQ(texts.languageCode(), code);
    const QHash<QString, QString> seen = viewTexts(texts);
    // Equal counts, together with each key being found below, mean that the two sets match: a
    // property without a key fails here, a key without a property in the loop.
    EXPECT_EQ(seen.size(), table->keys().size()) << "one property for each key, no more";
    for (const QString &key : table->keys()) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(seen.contains(key)) << "no property for the key";
        EXPECT_EQ(seen.value(key), table->translate(key));
    }
}

TEST(QmlTexts, EveryKeyIsAPropertyWithTheTextOfTheLanguageInForce) {
    FakePreferencesStore preferences;
    LanguageProvider language(preferences);
    Translations translations(language);
    QmlTexts texts(translations);
    expectTheLanguage(texts, QStringLiteral("it"));
    // A key that is a C++ keyword is a property as any other.
    EXPECT_EQ(texts.property("delete").toString(),
              AppLocalizations::load(QStringLiteral("it"))->translate(QStringLiteral("delete")));
}

// A single change signal behind every property: all bound texts redraw together, none is left
// in the old language.
TEST(QmlTexts, ALanguageChangeChangesEveryTextAtOnce) {
    FakePreferencesStore preferences;
    LanguageProvider language(preferences);
    Translations translations(language);
    QmlTexts texts(translations);
    // Attached once the texts are built, so the count covers the language change alone.
    QSignalSpy changed(&texts, &QmlTexts::languageChanged);

    ASSERT_TRUE(QCoro::waitFor(language.setLocale(QStringLiteral("en"))));
    EXPECT_EQ(changed.count(), 1);
    expectTheLanguage(texts, QStringLiteral("en"));

    const QMetaObject &meta = *texts.metaObject();
    // Compared as a QMetaMethod: a property with a notify signal of its own would fail, even if
    // that signal fired at the same moment.
    const QMetaMethod signal = QMetaMethod::fromSignal(&QmlTexts::languageChanged);
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        SCOPED_TRACE(meta.property(i).name());
        EXPECT_EQ(meta.property(i).notifySignal(), signal);
    }
}

} // namespace
