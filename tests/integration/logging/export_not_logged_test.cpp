/*
 * Exports a list with one system, then imports a damaged file and the exported one, and checks
 * what the log says of each step. The provider holds the record, ConfigFileActions reads and
 * replaces the list through it, and the fake dialogs supply the paths in place of an operator. A
 * log capture gathers the text, which must name the files and the outcome but none of the
 * passwords.
 */
#include "app/features/home/config_file_actions.h"
#include "app/platform/testing/fake_file_dialogs.h"
#include "app/platform/testing/fake_preferences_store.h"
#include "app/platform/testing/fake_secure_store.h"
#include "app/providers/configuration_provider.h"
#include "tests/support/log_capture.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nubrela;
using namespace nubrela::testing;

namespace {

// The export writes the passwords into the file by its format; the log only says where it went.
TEST(ExportNotLogged, ExportAndImportSayWhatHappenedAndNothingSecret) {
    FakeSecureStore secure;
    FakePreferencesStore preferences;
    FakeFileDialogs dialogs;
    ConfigurationProvider provider(secure, preferences);
    QCoro::waitFor(provider.loadConfigurations());
    const Configuration record({.name = QStringLiteral("Plant"),
                                .url = QStringLiteral("10.0.0.1"),
                                .port = 80,
                                .username = QStringLiteral("operator"),
                                .password = QStringLiteral("UnitPass-27"),
                                .enableWebServerAuth = true,
                                .webServerUsername = QStringLiteral("web"),
                                .webServerPassword = QStringLiteral("WebPass-63")});
    provider.addConfiguration(record);
    ConfigFileActions actions(provider, dialogs, {});
    QTemporaryDir folder;
    const QString exported = QDir(folder.path()).filePath(QStringLiteral("config.nbr"));
    const QString broken = QDir(folder.path()).filePath(QStringLiteral("broken.nbr"));
    {
        // The block closes the file, so its content is on disk before the import reads it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Cut off before the closing brackets, so it cannot be parsed. It carries a password of
        // its own, which would show up if the refusal quoted the text.
        file.write("[{\"name\":\"x\",\"password\":\"BrokenPass-5\"");
    }

    LogCapture log;
    dialogs.savePath = exported;
    QCoro::waitFor(actions.exportConfig());
    ASSERT_TRUE(QFile::exists(exported));
    dialogs.openPath = broken;
    QCoro::waitFor(actions.importConfig());
    // The good file goes last: its single record gives the "1 systems" expected below.
    dialogs.openPath = exported;
    QCoro::waitFor(actions.importConfig());

    EXPECT_TRUE(log.contains(QStringLiteral("export written to \"%1\"").arg(exported)))
        << log.text().toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("import of \"%1\" refused").arg(broken)));
    EXPECT_TRUE(log.contains(QStringLiteral("replaced the list with 1 systems")));
    // The bare word "password" is searched too, which catches a logged piece of the JSON even
    // where the value is missing or escaped.
    for (const char *secret : {"UnitPass-27", "WebPass-63", "BrokenPass-5", "password"}) {
        SCOPED_TRACE(secret);
        EXPECT_FALSE(log.contains(QString::fromLatin1(secret)));
    }
}

} // namespace
