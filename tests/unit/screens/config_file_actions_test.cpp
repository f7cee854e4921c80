/*
 * Runs import and export of the configuration list on a real ConfigurationProvider and real files
 * in a temporary folder, with fakes for the stores and the file dialogs. A test sets the path a
 * dialog answers with, runs the action to its end, then compares the notices, the list, the stored
 * text or the file. The import tests hold that a file is taken whole or not at all, the export
 * tests that a failed write leaves the earlier file as it was. The last test checks how a path and
 * a file error become a named problem.
 */
#include "app/features/home/config_file_actions.h"
#include "app/features/home/file_problems.h"
#include "app/models/json_limits.h"
#include "app/models/json_text.h"
#include "app/models/uuid.h"
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_file_dialogs.h"
#include "app/platform/testing/fake_preferences_store.h"
#include "app/platform/testing/fake_secure_store.h"
#include "app/providers/configuration_provider.h"
#include "tests/support/event_loop_waits.h"
#include "tests/support/hostile_json.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>

using namespace nubrela;
using nubrela::testing::waitUntil;

namespace {

const QString A = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString B = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");

// The password follows from the name, so record `a` carries `pw-a`, the text the export test looks
// for in its file.
Configuration record(const QString &id, const QString &name) {
    return Configuration({.id = id,
                          .name = name,
                          .url = QStringLiteral("10.0.0.1"),
                          .port = 80,
                          .username = QStringLiteral("u"),
                          .password = QStringLiteral("pw-") + name});
}

// The home screen's side of the actions: its notices, the alert data it clears, its two maps.
struct HomeScreenSide {
    // Declaration order is part of the setup. Members are built from top to bottom, so the stores
    // stand before the provider that takes them, and the provider, the dialogs and the three lists
    // stand before `actions`, whose hooks write to those lists. Destruction runs the other way, so
    // the hooks go before the lists do.
    FakeSecureStore secure;
    FakePreferencesStore preferences;
    FakeFileDialogs dialogs;
    ConfigurationProvider provider{secure, preferences};
    QStringList notices;
    QStringList clearedAlertData;
    QList<QStringList> monitorStateForgotten; // the ids of each call
    ConfigFileActions actions{
        provider, dialogs,
        ConfigFileHooks{
            .translate = [](const QString &key) -> QString {
                // Gives back the key in angle brackets, so a notice shows which key was asked for,
                // in no particular language: `import_failed` becomes `<import_failed>`.
                return QLatin1Char('<') + key + QLatin1Char('>');
            },
            .showNotice = [this](const QString &text) { notices << text; },
            .clearStoredAlertData = [this](QString id) -> QCoro::Task<> {
                clearedAlertData << id;
                co_return;
            },
            .forgetMonitorStateOf = [this](const QStringList &ids) { monitorStateForgotten << ids; },
        }};
    QTemporaryDir folder;

    // Each test starts with A and B already in the secure store, so this first write cannot still
    // be pending when a test compares the stored text. EXPECT is used because the ASSERT macros of
    // gtest do not work in a constructor.
    HomeScreenSide() {
        provider.addConfiguration(record(A, QStringLiteral("a")));
        provider.addConfiguration(record(B, QStringLiteral("b")));
        EXPECT_TRUE(waitUntilStored());
    }
    // The provider writes after a zero-time wait after each change; true once the store holds the
    // list shown.
    bool waitUntilStored() const {
        // Compares the whole encoded text, so a changed name or order counts as not yet stored,
        // just as a changed length does.
        return waitUntil([this] {
            return secure.value(store_keys::configurations) ==
                   encodeConfigurations(provider.configurations());
        });
    }
    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }
    QString writeFile(const QString &name, const QByteArray &content) const {
        QFile file(path(name));
        // `file` is local, so it is flushed and closed on return, before the caller hands the path
        // to an import.
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return file.fileName();
    }
    QStringList names() const {
        QStringList list;
        for (const Configuration &c : provider.configurations()) list << c.name();
        return list;
    }
    QStringList ids() const {
        QStringList list;
        for (const Configuration &c : provider.configurations()) list << c.id();
        return list;
    }
    void importFile(const QString &path) {
        // The fake dialog answers with this path. After a refused import the list is unchanged and
        // still equals the stored text, so the wait below is met at once.
        dialogs.openPath = path;
        QCoro::waitFor(actions.importConfig());
        EXPECT_TRUE(waitUntilStored());
    }
};

// A bare object without list brackets, so the cases can wrap it, repeat it or join it to others.
// Its id is neither A nor B: importing it alone leaves both of those out.
const QByteArray oneRecord =
    R"({"id":"cccccccc-0000-4000-8000-000000000003","name":"c","url":"h","port":1,"username":"u","password":"p"})";

// Two rows fix the order of the checks. `not UTF-8` also has a `.json` name yet expects
// `<import_failed>`, so the content is judged before the extension; `wrong extension` has valid
// content, so its name alone can refuse it. The row with one good record and one bad holds that
// the good one is not imported by itself.
TEST(ConfigFileImport, FailuresChangeNothing) {
    struct Case {
        const char *name;
        const char *fileName;
        QByteArray content;
        QString wantNotice;
    };
    // clang-format off
    const Case cases[] = {
        {"port as a string", "config.nbr",
         R"([{"name":"x","url":"h","port":"80","username":"u","password":"p"}])", QStringLiteral("<import_failed>")},
        {"not JSON", "config.nbr", "[{\"name\":", QStringLiteral("<import_failed>")},
        {"not UTF-8", "config.json", "[\xff\xfe]", QStringLiteral("<import_failed>")},
        {"a number, not a record", "config.nbr", "[1]", QStringLiteral("<import_failed>")},
        {"one good record, one bad", "config.nbr", "[" + oneRecord + ",{\"name\":\"x\"}]", QStringLiteral("<import_failed>")},
        {"wrong extension", "config.json", "[" + oneRecord + "]", QString::fromUtf8(ConfigFileActions::invalidFileText)},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HomeScreenSide home;
        const QString storedBefore = home.secure.value(store_keys::configurations);
        home.importFile(home.writeFile(QString::fromUtf8(c.fileName), c.content));
        EXPECT_EQ(home.notices, QStringList{c.wantNotice});
        EXPECT_EQ(home.names(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        EXPECT_EQ(home.secure.value(store_keys::configurations), storedBefore);
        EXPECT_TRUE(home.clearedAlertData.isEmpty());
        EXPECT_TRUE(home.monitorStateForgotten.isEmpty());
    }
}

TEST(ConfigFileImport, HostileShapesFailAndTheSameShapesWithinTheLimitsImport) {
    using namespace nubrela::testing;
    // The limits are read here and not written as numbers, so the rows move with them: one row
    // sits at each limit and another just past it.
    const JsonLimits limits = JsonLimits::received();
    // Left open inside the value of `x`; a builder that starts from it closes with `}]`. The five
    // fields before `x` make the record valid, so the shape alone decides the result.
    const QByteArray head = R"([{"name":"c","url":"h","port":1,"username":"u","password":"p","x":)";
    // The list and the record are two levels; a member the record does not know carries the rest.
    const auto deep = [&](int depth) -> QByteArray { return head + nestedArrays(depth - 2) + "}]"; };
    // Does not start from `head`, where `x` would count as one more member. The five named fields
    // are taken off the total, so for 8 members three numbered ones are asked for.
    const auto wide = [&](std::size_t members) -> QByteArray {
        return R"([{"name":"c","url":"h","port":1,"username":"u","password":"p",)" +
               numberedMembers(members - 5) + "}]";
    };
    // The second argument counts the bytes outside the padding: `head` and the two of `}]`.
    // Leaving out those two would make the file two bytes too long, and the row at the size limit
    // would be refused.
    const auto sized = [&](qsizetype size) -> QByteArray {
        return head + paddingString(size, head.size() + 2) + "}]";
    };
    struct Case {
        const char *name;
        QByteArray content;
        bool imported;
    };
    // clang-format off
    const Case cases[] = {
        {"depth at the limit",     deep(limits.maxDepth),       true},
        {"one level deeper",       deep(limits.maxDepth + 1),   false},
        {"nested 100000 deep",     deep(100'000),               false},
        {"members at the limit",   wide(limits.maxMembers),     true},
        {"one member more",        wide(limits.maxMembers + 1), false},
        {"file at the size limit", sized(limits.maxBytes),      true},
        {"one byte more",          sized(limits.maxBytes + 1),  false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HomeScreenSide home;
        home.importFile(home.writeFile(QStringLiteral("config.nbr"), c.content));
        // A file past the size limit is not read at all, and the notice says so.
        const QString refused = c.content.size() > limits.maxBytes
                                    ? QStringLiteral("<import_not_possible>: <file_problem_too_large>")
                                    : QStringLiteral("<import_failed>");
        EXPECT_EQ(home.notices, QStringList{c.imported ? QStringLiteral("<import_success>") : refused});
        EXPECT_EQ(home.names(), c.imported ? QStringList{QStringLiteral("c")}
                                           : (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }
}

// The files here contain neither A nor B, so in every row the old list goes completely and what
// remains comes from the file alone.
TEST(ConfigFileImport, ReplacesTheWholeListWithTheFileInFileOrder) {
    struct Case {
        const char *name;
        const char *fileName;
        QByteArray content;
        QStringList wantNames;
    };
    const QByteArray noId = R"({"name":"n","url":"h","port":1,"username":"u","password":"p"})";
    // clang-format off
    const Case cases[] = {
        {"a single object is a list of one", "config.nbr", oneRecord, {QStringLiteral("c")}},
        {"upper-case extension", "CONFIG.NBR", "[" + oneRecord + "]", {QStringLiteral("c")}},
        {"duplicate ids are both imported", "x.Nbr", "[" + oneRecord + "," + oneRecord + "]", {QStringLiteral("c"), QStringLiteral("c")}},
        {"an empty list empties the store", "config.nbr", "[]", {}},
        {"records without id get new ones", "config.nbr", "[" + noId + "," + noId + "]", {QStringLiteral("n"), QStringLiteral("n")}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HomeScreenSide home;
        home.importFile(home.writeFile(QString::fromUtf8(c.fileName), c.content));
        EXPECT_EQ(home.notices, QStringList{QStringLiteral("<import_success>")});
        EXPECT_EQ(home.names(), c.wantNames);
        for (const QString &id : home.ids()) EXPECT_TRUE(isUuidV4Text(id)) << id.toStdString();
        // The name `n` picks out the row without ids; the row with duplicates also has two
        // records, but its file repeats one id. The size is tested first because first() must not
        // be called on the empty name list of the `[]` row.
        if (home.ids().size() == 2 && c.wantNames.first() == QStringLiteral("n")) {
            EXPECT_NE(home.ids()[0], home.ids()[1]);
        }
        EXPECT_EQ(home.clearedAlertData, (QStringList{A, B}));
        // One inner list stands for one call, so both ids must be forgotten together, while the
        // alert data is cleared id by id.
        EXPECT_EQ(home.monitorStateForgotten, QList<QStringList>{(QStringList{A, B})});
        const auto stored = decodeConfigurations(home.secure.value(store_keys::configurations));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->size(), c.wantNames.size());
        EXPECT_EQ(home.dialogs.openRequests, QStringList{QStringLiteral("<config_file_kind>|nbr")});
    }
}

TEST(ConfigFileImport, OnlyTheSystemsTheFileLeavesOutLoseTheirAlertData) {
    HomeScreenSide home;
    // The encoder gives a list, `[{...}]`. mid() drops its first and last byte, as `[{}]` of 4
    // bytes would give the 2 bytes `{}`, so the record can stand beside `oneRecord` in a new list.
    const QByteArray sameA = compactJsonUtf8(configurationsToJson({record(A, QStringLiteral("a renamed"))}));
    home.importFile(home.writeFile(QStringLiteral("config.nbr"),
                                   "[" + sameA.mid(1, sameA.size() - 2) + "," + oneRecord + "]"));
    EXPECT_EQ(home.notices, QStringList{QStringLiteral("<import_success>")});
    EXPECT_EQ(home.names(), (QStringList{QStringLiteral("a renamed"), QStringLiteral("c")}));
    // Systems are matched by id: A comes back under a new name and still counts as the same one,
    // so B alone is cleared and forgotten.
    EXPECT_EQ(home.ids().first(), A);
    EXPECT_EQ(home.clearedAlertData, QStringList{B});
    EXPECT_EQ(home.monitorStateForgotten, QList<QStringList>{QStringList{B}});
}

TEST(ConfigFileImport, TheOldAlertDataIsClearedBeforeAnySystemIsRemoved) {
    // Clearing takes a while, as the real stores do: each old system must still be in the list
    // when its clearing completes.
    FakeSecureStore secure;
    FakePreferencesStore preferences;
    FakeFileDialogs dialogs;
    ConfigurationProvider provider{secure, preferences};
    provider.addConfiguration(record(A, QStringLiteral("a")));
    provider.addConfiguration(record(B, QStringLiteral("b")));
    QList<qsizetype> listSizeWhenCleared;
    ConfigFileActions actions{provider, dialogs,
                              ConfigFileHooks{.clearStoredAlertData = [&](QString) -> QCoro::Task<> {
                                  // Hands control back to the event loop for 10 ms. An import that
                                  // did not wait for the hook would go on meanwhile and could
                                  // shorten the list before it is measured.
                                  co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                                  listSizeWhenCleared << provider.configurations().size();
                              }}};
    QTemporaryDir folder;
    QFile file(QDir(folder.path()).filePath(QStringLiteral("config.nbr")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[" + oneRecord + "]");
    // `file` stays in scope, so without close() some bytes could still be in its buffer when the
    // import reads the path.
    file.close();
    dialogs.openPath = file.fileName();
    QCoro::waitFor(actions.importConfig());
    // Two clearings, both with A and B still listed. Removing each system straight after its own
    // clearing would give 2 and then 1.
    EXPECT_EQ(listSizeWhenCleared, (QList<qsizetype>{2, 2}));
    ASSERT_EQ(provider.configurations().size(), 1);
    EXPECT_EQ(provider.configurations()[0].name(), QStringLiteral("c"));
}

TEST(ConfigFileImport, CancellingOrAMissingFileLeavesEverything) {
    HomeScreenSide home;
    // An empty path is how the fake dialog reports that the operator cancelled.
    home.dialogs.openPath.reset();
    QCoro::waitFor(home.actions.importConfig());
    EXPECT_TRUE(home.notices.isEmpty());

    // A file that cannot be read says why, even though its name is checked only afterwards.
    home.importFile(home.path(QStringLiteral("missing.txt")));
    EXPECT_EQ(home.notices, QStringList{QStringLiteral("<import_not_possible>: <file_problem_missing>")});
    EXPECT_EQ(home.names(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(ConfigFileImport, AFileThatCannotBeReadSaysWhy) {
    struct Case {
        const char *name;
        // A function and not a ready path, because the temporary folder belongs to the
        // HomeScreenSide made anew for each row.
        std::function<QString(HomeScreenSide &)> make;
        QString wantNotice;
    };
    const Case cases[] = {
        {"no such folder", [](HomeScreenSide &h) { return h.path(QStringLiteral("gone/config.nbr")); },
         QStringLiteral("<import_not_possible>: <file_problem_folder_missing>")},
        {"a folder",
         [](HomeScreenSide &h) {
             // The folder has the `.nbr` ending too, so the refusal cannot be put down to the
             // extension.
             QDir(h.folder.path()).mkdir(QStringLiteral("folder.nbr"));
             return h.path(QStringLiteral("folder.nbr"));
         },
         QStringLiteral("<import_not_possible>: <file_problem_is_folder>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HomeScreenSide home;
        home.importFile(c.make(home));
        EXPECT_EQ(home.notices, QStringList{c.wantNotice});
        EXPECT_EQ(home.names(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }
}

// The dialogs are asked in the operator's words: a title, "Salva" or "Apri", a filter a person
// reads, and the name proposed for a save.
TEST(ConfigFileActions, AskTheDialogsInTheOperatorsWords) {
    HomeScreenSide home;
    home.dialogs.savePath.reset();
    home.dialogs.openPath.reset();
    QCoro::waitFor(home.actions.exportConfig());
    QCoro::waitFor(home.actions.importConfig());
    ASSERT_EQ(home.dialogs.requests.size(), 2);
    const FileDialogRequest &save = home.dialogs.requests[0], &open = home.dialogs.requests[1];
    EXPECT_EQ(save.title, QStringLiteral("<export_config>"));
    EXPECT_EQ(save.acceptLabel, QStringLiteral("<save>"));
    EXPECT_EQ(save.suggestedName, QStringLiteral("config.nbr"));
    EXPECT_EQ(humanNameFilter(save.kind), QStringLiteral("<config_file_kind> (*.nbr)"));
    EXPECT_EQ(open.title, QStringLiteral("<import_config>"));
    EXPECT_EQ(open.acceptLabel, QStringLiteral("<open>"));
    EXPECT_EQ(open.kind.extension, QStringLiteral("nbr"));
    for (const char *name : {"config.nbr", "/a/CONFIG.NBR", "x.Nbr"})
        EXPECT_TRUE(hasExtensionOf(QString::fromUtf8(name), open.kind)) << name;
    // The last suffix of the file name decides: `config.nbr.bak` ends in `bak`, `nbr` alone has no
    // dot, and in `/a.nbr/x` the ending belongs to the folder.
    for (const char *name : {"config.json", "config.nbr.bak", "nbr", "/a.nbr/x"})
        EXPECT_FALSE(hasExtensionOf(QString::fromUtf8(name), open.kind)) << name;
}

TEST(ConfigFileExport, WritesTheCompactListReadableByItsOwnerOnly) {
    HomeScreenSide home;
    home.dialogs.savePath = home.path(QStringLiteral("config.nbr"));
    QCoro::waitFor(home.actions.exportConfig());
    EXPECT_EQ(home.dialogs.saveRequests, QStringList{QStringLiteral("config.nbr")});
    EXPECT_EQ(home.notices,
              QStringList{QStringLiteral("<export_success> ") + home.path(QStringLiteral("config.nbr"))});

    QFile file(home.path(QStringLiteral("config.nbr")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_EQ(
        content,
        encodeConfigurations({record(A, QStringLiteral("a")), record(B, QStringLiteral("b"))}).toUtf8());
    EXPECT_TRUE(content.contains("pw-a")) << "the file carries the passwords by its format";
    // On Unix Qt reports the rights of the current user beside those of the owner, so the User
    // flags are masked out first. What is left must be exactly owner read and write; a single
    // group or other bit makes the comparison fail.
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Importing what was exported gives the same list, ids included.
    home.importFile(home.path(QStringLiteral("config.nbr")));
    EXPECT_EQ(home.ids(), (QStringList{A, B}));
}

TEST(ConfigFileExport, AnEmptyListIsTheTwoCharactersAndImportsAsEmpty) {
    HomeScreenSide home;
    // Only the export half is run here. That `[]` imports as an empty list is held by a row of the
    // import table above.
    home.provider.removeConfiguration(A);
    home.provider.removeConfiguration(B);
    home.dialogs.savePath = home.path(QStringLiteral("empty.nbr"));
    QCoro::waitFor(home.actions.exportConfig());
    QFile file(home.path(QStringLiteral("empty.nbr")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[]");
}

TEST(ConfigFileExport, AFailedExportKeepsTheEarlierFileAndSaysSo) {
    HomeScreenSide home;
    const QString earlier = home.writeFile(QStringLiteral("config.nbr"), "earlier good file");
    // A folder where the file should be: the export cannot replace it.
    home.dialogs.savePath = home.path(QStringLiteral("a-folder"));
    QDir(home.folder.path()).mkdir(QStringLiteral("a-folder"));
    QCoro::waitFor(home.actions.exportConfig());
    EXPECT_EQ(home.notices, QStringList{QStringLiteral("<export_failed>: <file_problem_is_folder>")});

    home.dialogs.savePath = home.path(QStringLiteral("no-such-folder/config.nbr"));
    QCoro::waitFor(home.actions.exportConfig());
    EXPECT_EQ(home.notices.size(), 2);
    EXPECT_EQ(home.notices.last(), QStringLiteral("<export_failed>: <file_problem_folder_missing>"));

    // A file where a folder of the path should be: that folder does not exist either.
    home.dialogs.savePath = earlier + QStringLiteral("/config.nbr");
    QCoro::waitFor(home.actions.exportConfig());
    EXPECT_EQ(home.notices.last(), QStringLiteral("<export_failed>: <file_problem_folder_missing>"));
    // Drops the third notice so that the count is two again; the check after the cancelled export
    // then shows that cancelling added none.
    home.notices.removeLast();

    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "earlier good file");

    home.dialogs.savePath.reset();
    QCoro::waitFor(home.actions.exportConfig());
    EXPECT_EQ(home.notices.size(), 2) << "cancelling shows nothing";
}

// The device fails in the middle of the write: a file limit smaller than the export, as a full
// disk would. The earlier file must come through whole, not cut to what fitted.
TEST(ConfigFileExport, AWriteThatFailsMidwayLeavesTheEarlierFileWhole) {
    HomeScreenSide home;
    // The number is padded to twelve digits, so 7 ends the id with `000000000007` and no two ids
    // are equal. With A and B the list has 62 records.
    for (int i = 0; i < 60; ++i)
        home.provider.addConfiguration(
            record(QStringLiteral("cccccccc-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
                   QStringLiteral("system %1").arg(i)));
    ASSERT_TRUE(home.waitUntilStored());
    const QByteArray earlier = encodeConfigurations({record(A, QStringLiteral("a"))}).toUtf8();
    home.writeFile(QStringLiteral("config.nbr"), earlier);
    home.dialogs.savePath = home.path(QStringLiteral("config.nbr"));

    constexpr rlim_t limit = 4096;
    // The limit has to lie between the two sizes, so that the export runs into it and the earlier
    // file does not. Should the encoded records ever shrink below it, the test stops here, as the
    // write would no longer fail.
    ASSERT_GT(compactJsonUtf8(configurationsToJson(home.provider.configurations())).size(), qsizetype(limit));
    ASSERT_LT(earlier.size(), qsizetype(limit));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process, so it has to be ignored before the limit goes down.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
    rlimit small = before;
    // Lowers the soft limit alone. A process may raise that again up to the hard limit, whereas a
    // lowered hard limit could not be raised back without privilege.
    small.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QCoro::waitFor(home.actions.exportConfig());
    // The limit and the signal handler belong to the whole process. Both are restored before the
    // next assertion that can return early, so later tests are not held to 4096 bytes.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    // Past the file limit the system's own words are all there is.
    ASSERT_EQ(home.notices.size(), 1);
    EXPECT_TRUE(home.notices[0].startsWith(QStringLiteral("<export_failed>: ")))
        << home.notices[0].toStdString();
    EXPECT_GT(home.notices[0].size(), QStringLiteral("<export_failed>: ").size());
    QFile file(home.path(QStringLiteral("config.nbr")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == earlier) << "the earlier file must not be cut to what fitted";
    EXPECT_EQ(QDir(home.folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("config.nbr")})
        << "no partial file left";
}

// What the file system shows after a failed write or read, and the error the file reported.
TEST(FileProblems, AreJudgedFromTheFileSystemAndTheError) {
    QTemporaryDir folder;
    const QString inside = QDir(folder.path()).filePath(QStringLiteral("config.nbr"));
    // Creates an empty file, which the temporary QFile closes at the end of the statement.
    // `inside`, by contrast, is never created, and the `no space left` row relies on that.
    QFile(QDir(folder.path()).filePath(QStringLiteral("existing.nbr"))).open(QIODevice::WriteOnly);
    struct Case {
        const char *name;
        QString path;
        QFileDevice::FileError error;
        // The path counts as well as the error: the first two rows share OpenError and differ in
        // what the path shows. With ResourceError and no file at the path, a write reports a full
        // disk while a read reports the file missing. For `existing.nbr`, which is there, the
        // error decides.
        FileProblem wantWrite, wantRead;
    };
    // clang-format off
    const Case cases[] = {
        {"the folder is gone",   folder.filePath(QStringLiteral("gone/config.nbr")), QFileDevice::OpenError,        FileProblem::folderMissing, FileProblem::folderMissing},
        {"a folder",             folder.path(),                      QFileDevice::OpenError,        FileProblem::isFolder,      FileProblem::isFolder},
        {"no space left",        inside,                             QFileDevice::ResourceError,    FileProblem::diskFull,      FileProblem::missing},
        {"refused by the system", folder.filePath(QStringLiteral("existing.nbr")),   QFileDevice::PermissionsError, FileProblem::noPermission,  FileProblem::noPermission},
        {"something else",       folder.filePath(QStringLiteral("existing.nbr")),    QFileDevice::WriteError,       FileProblem::other,         FileProblem::other},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writeProblem(c.path, c.error), c.wantWrite);
        EXPECT_EQ(readProblem(c.path, c.error), c.wantRead);
    }
    EXPECT_TRUE(fileProblemKey(FileProblem::other).isEmpty());
    EXPECT_EQ(fileProblemKey(FileProblem::diskFull), QStringLiteral("file_problem_disk_full"));
}

} // namespace
