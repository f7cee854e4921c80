/*
 * Checks the login entry and the tray icon, first apart and then together. The XdgAutostart tests
 * work on a temporary folder; the fixture tests go through Services, with a fake tray and a real
 * XdgAutostart set in its platform services. The keep-watching choice links the two: it shows or
 * hides the icon, decides whether closing keeps the program running, and rewrites an existing
 * login entry with or without `--hidden`. The watch counts set the look of the icon and its tool
 * tip.
 */
#include "app/platform/store_keys.h"
#include "app/platform/tray_icon.h"
#include "app/platform/tray_presence.h"
#include "app/platform/xdg_autostart.h"
#include "app/providers/language_provider.h"
#include "app/screens/services.h"
#include "app/screens/testing/test_platform.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nubrela::testing {
namespace {

// A file that cannot be opened gives `<absent>` and not an empty text, so a failed comparison
// shows which of the two it was.
QString readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<absent>");
}

// The autostart entry, read back from the folder it was written to.
TEST(XdgAutostart, WritesReadsBackAndRemovesTheEntry) {
    QTemporaryDir home;
    // Neither `config` nor `autostart` exists yet, so the first enable() has to create both
    // levels.
    const QString folder = home.filePath(QStringLiteral("config/autostart"));
    struct Case {
        const char *name;
        QString program;
        bool startHidden;
        // The row with quotes shows two rounds of escaping, as the desktop entry format asks.
        // Quoting the argument puts a backslash before `"` and `$`, and writing it as a string
        // value doubles that backslash, so `$HOME` ends up as `\\$HOME`.
        QString wantExec;
    };
    // clang-format off
    const Case cases[] = {
        {"plain", QStringLiteral("/usr/bin/nubrela"), false, QStringLiteral(R"(Exec="/usr/bin/nubrela")")},
        {"in the tray", QStringLiteral("/usr/bin/nubrela"), true, QStringLiteral(R"(Exec="/usr/bin/nubrela" --hidden)")},
        {"a path that could break the command", QStringLiteral(R"(/opt/my "apps"/$HOME/nubrela)"), false,
         QStringLiteral(R"(Exec="/opt/my \\"apps\\"/\\$HOME/nubrela")")},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        XdgAutostart entry(folder, c.program);
        EXPECT_FALSE(entry.isEnabled());
        ASSERT_TRUE(entry.enable(c.startHidden));
        EXPECT_TRUE(entry.isEnabled());
        EXPECT_EQ(entry.entryPath(), QDir(folder).filePath(QStringLiteral("nubrela.desktop")));
        const QStringList lines = readAll(entry.entryPath()).split(u'\n');
        EXPECT_EQ(lines.value(0), QStringLiteral("[Desktop Entry]"));
        EXPECT_TRUE(lines.contains(QStringLiteral("Type=Application")));
        EXPECT_TRUE(lines.contains(c.wantExec)) << readAll(entry.entryPath()).toStdString();
        ASSERT_TRUE(entry.disable());
        EXPECT_FALSE(entry.isEnabled());
        EXPECT_TRUE(entry.disable()); // nothing left to remove is no failure
    }
}

TEST(XdgAutostart, TheDefaultFolderFollowsXdgConfigHome) {
    QTemporaryDir home;
    // The environment is shared by the whole process, so the value is kept and put back; later
    // tests would otherwise look in a temporary folder that is deleted with `home`.
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    EXPECT_EQ(XdgAutostart::defaultFolder(), home.filePath(QStringLiteral("autostart")));
    qputenv("XDG_CONFIG_HOME", before);
}

struct TrayPresenceTest : ::testing::Test {
    TrayPresenceTest() {
        // The tray and the login entry are replaced before Services is built, since it is from
        // this struct that Services learns of them. The local name hides the member, hence
        // `this->services` below.
        PlatformServices services = platform.services();
        services.tray = &tray;
        services.loginStartup = &entry;
        this->services = std::make_unique<Services>(services);
    }
    TrayPresence &presence() { return services->trayPresence(); }

    TestPlatform platform;
    FakeTrayIcon tray;
    QTemporaryDir home;
    XdgAutostart entry{home.filePath(QStringLiteral("autostart")), QStringLiteral("/usr/bin/nubrela")};
    // Declared last and so destroyed first, while the platform, the tray and the entry it was
    // given still exist.
    std::unique_ptr<Services> services;
};

TEST_F(TrayPresenceTest, TheIconShowsWhatNeedsTheOperator) {
    EXPECT_FALSE(presence().closeKeepsRunning()); // off by default
    EXPECT_FALSE(tray.shown);

    presence().setKeepWatching(true);
    EXPECT_TRUE(presence().closeKeepsRunning());
    EXPECT_EQ(platform.preferences.readBool(store_keys::keepWatchingWhenClosed), true);
    ASSERT_TRUE(tray.shown);
    EXPECT_EQ(tray.look, TrayIcon::Look::allFine);
    EXPECT_EQ(tray.toolTip, services->tr("tray_all_fine"));
    EXPECT_EQ(tray.menu, (QStringList{services->tr("tray_open"), services->tr("tray_quit")}));

    struct Case {
        int unreachable;
        qint64 unread;
        TrayIcon::Look want;
    };
    // The rows share one presence, so the last also shows the icon going back to allFine once both
    // counts return to zero.
    const Case cases[] = {{1, 0, TrayIcon::Look::needsAttention},
                          {0, 3, TrayIcon::Look::needsAttention},
                          {2, 5, TrayIcon::Look::needsAttention},
                          {0, 0, TrayIcon::Look::allFine}};
    for (const Case &c : cases) {
        // Puts both counts into one number: 2 unreachable and 5 unread are traced as 205.
        SCOPED_TRACE(c.unreachable * 100 + c.unread);
        presence().setWatchState(c.unreachable, c.unread);
        EXPECT_EQ(tray.look, c.want);
        // Both counts must be named, a zero included: the row {1, 0} looks for `1` and for `0`.
        if (c.want == TrayIcon::Look::needsAttention) {
            EXPECT_TRUE(tray.toolTip.contains(QString::number(c.unreachable))) << tray.toolTip.toStdString();
            EXPECT_TRUE(tray.toolTip.contains(QString::number(c.unread))) << tray.toolTip.toStdString();
        }
    }

    presence().setKeepWatching(false);
    EXPECT_FALSE(tray.shown);
}

// One of a kind is said in the singular, in both languages.
TEST_F(TrayPresenceTest, TheToolTipCountsInTheSingularAndThePlural) {
    presence().setKeepWatching(true);
    struct Case {
        const char *language;
        int unreachable;
        qint64 unread;
        QString want;
    };
    // clang-format off
    const Case cases[] = {
        {"it", 1, 1, QStringLiteral("Nubrela: 1 sistema non raggiungibile, 1 allerta non letta")},
        {"it", 3, 0, QStringLiteral("Nubrela: 3 sistemi non raggiungibili, 0 allerte non lette")},
        {"it", 0, 2, QStringLiteral("Nubrela: 0 sistemi non raggiungibili, 2 allerte non lette")},
        {"en", 1, 1, QStringLiteral("Nubrela: 1 system unreachable, 1 unread alert")},
        {"en", 2, 5, QStringLiteral("Nubrela: 2 systems unreachable, 5 unread alerts")},
        {"en", 0, 1, QStringLiteral("Nubrela: 0 systems unreachable, 1 unread alert")},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want.toStdString());
        ASSERT_TRUE(QCoro::waitFor(services->language().setLocale(QString::fromLatin1(c.language))));
        // Goes through zero first, so the call after it always changes the counts, as no row has
        // both at zero. The tool tip checked is then one made after the language was set, even if
        // two neighbouring rows had equal counts.
        presence().setWatchState(0, 0);
        presence().setWatchState(c.unreachable, c.unread);
        EXPECT_EQ(tray.toolTip, c.want);
    }
}

TEST_F(TrayPresenceTest, WithoutATrayClosingEndsTheProgram) {
    tray.available = false;
    // Seeded after the fixture has built Services, and still expected to be seen. keepWatching()
    // reports the stored choice alone, while closeKeepsRunning() also needs a tray to be
    // available.
    platform.preferences.seed(store_keys::keepWatchingWhenClosed, true);
    EXPECT_TRUE(presence().keepWatching());
    EXPECT_FALSE(presence().closeKeepsRunning());
    EXPECT_FALSE(tray.shown);
}

TEST_F(TrayPresenceTest, TheLoginEntryStartsInTheTrayExactlyWhenClosingKeepsWatching) {
    ASSERT_TRUE(presence().setStartAtLogin(true));
    EXPECT_TRUE(presence().startAtLogin());
    EXPECT_FALSE(readAll(entry.entryPath()).contains(QStringLiteral("--hidden")));

    // The entry already exists, so changing the choice has to rewrite it without another call to
    // setStartAtLogin().
    presence().setKeepWatching(true);
    EXPECT_TRUE(readAll(entry.entryPath()).contains(QStringLiteral("Exec=\"/usr/bin/nubrela\" --hidden")));
    presence().setKeepWatching(false);
    EXPECT_FALSE(readAll(entry.entryPath()).contains(QStringLiteral("--hidden")));

    ASSERT_TRUE(presence().setStartAtLogin(false));
    EXPECT_FALSE(presence().startAtLogin());
    EXPECT_FALSE(QFile::exists(entry.entryPath()));
    // Switching keep-watching with no entry writes none.
    presence().setKeepWatching(true);
    EXPECT_FALSE(QFile::exists(entry.entryPath()));
}

} // namespace
} // namespace nubrela::testing
