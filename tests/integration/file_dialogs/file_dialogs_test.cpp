// The desktop's file dialogs: Qt's widget dialog as the operator meets it on a fresh home, and the
// portal's file chooser as asked over the bus (a fake portal stands in for the desktop's).
#include "app/platform/desktop_file_dialogs.h"
#include "app/platform/portal_file_dialogs.h"
#include "app/platform/widget_file_dialogs.h"
#include "tests/support/event_loop_waits.h"
#include "tests/support/private_session_guard.h"
#include "tests/support/test_watchdog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace nubrela {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

// Both kinds of dialog are driven from these two requests, and the tests check how the fields
// arrive. The kind becomes "Configurazioni Nubrela (*.nbr)" as Qt's name filter, and the pattern
// "*.[nN][bB][rR]" at the portal.
const FileDialogRequest kSave{.title = QStringLiteral("Esporta configurazioni"),
                              .acceptLabel = QStringLiteral("Salva"),
                              .kind = {QStringLiteral("Configurazioni Nubrela"), QStringLiteral("nbr")},
                              .suggestedName = QStringLiteral("config.nbr")};
// Without a suggested name, as the operator picks a file that is already there.
const FileDialogRequest kOpen{.title = QStringLiteral("Importa configurazioni"),
                              .acceptLabel = QStringLiteral("Apri"),
                              .kind = {QStringLiteral("Configurazioni Nubrela"), QStringLiteral("nbr")}};

// Resolved from the current home at each call. The tests delete this folder with its contents, so
// it has to lie in a throwaway home; main checks the session before a test can run.
QString documents() {
    return QDir::home().filePath(QStringLiteral("Documents"));
}

// Finds the dialog from outside, among the application's top-level widgets, since the task hands
// back just the answer. Hidden dialogs are passed over, and null means that none is on screen yet.
QFileDialog *openDialog() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

// Runs one dialog, lets `operate` work it once it is shown, and gives its answer.
std::optional<QString> runWidgetDialog(bool save, const std::function<void(QFileDialog &)> &operate) {
    // Declared before the task, so it outlives the coroutine that runs on it.
    WidgetFileDialogs dialogs;
    // The task runs until the dialog is shown; the test works the dialog, then takes the answer.
    QCoro::Task<std::optional<QString>> answer = save ? dialogs.saveFile(kSave) : dialogs.openFile(kOpen);
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function with a
    // result cannot do.
    EXPECT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
    if (QFileDialog *dialog = openDialog()) operate(*dialog);
    // Spins the event loop until the task ends, with no time limit of its own, so `operate` has to
    // accept or reject the dialog.
    return QCoro::waitFor(std::move(answer));
}

// Reads the file names out of Qt's own list view, found by the object name Qt gives it. The result
// is empty while the view or its model is missing.
QStringList shownNames(QFileDialog &dialog) {
    auto *list = dialog.findChild<QAbstractItemView *>(QStringLiteral("listView"));
    QStringList names;
    if (!list || !list->model()) return names;
    // The model is a tree of the file system and the view shows one folder of it. Rows are counted
    // below that folder's index; without it they would be those of the tree's top level.
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row)
        names << list->model()->index(row, 0, root).data().toString();
    return names;
}

TEST(WidgetFileDialogs, OnAFreshHomeTheSaveDialogOpensInTheHomeAndTakesATypedAbsolutePath) {
    // An earlier test or run may have left the folder, and its absence is the case under test.
    QDir(documents()).removeRecursively();
    QTemporaryDir elsewhere;
    // A missing file in an existing folder, outside the one the dialog opens in, so an answer
    // glued to the dialog's folder would differ.
    const QString typed = QDir(elsewhere.path()).filePath(QStringLiteral("sub/config.nbr"));
    QDir().mkpath(QFileInfo(typed).absolutePath());
    const std::optional<QString> chosen = runWidgetDialog(true, [&](QFileDialog &dialog) {
        EXPECT_EQ(QDir(dialog.directory()).absolutePath(), QDir::homePath()) << "no ~/Documents: the home";
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Esporta configurazioni"));
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("Salva"));
        EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Configurazioni Nubrela (*.nbr)")});
        // Qt's internal object name for the name field. ASSERT_NE can stand here because the
        // lambda returns nothing; it leaves the lambda, not the test.
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("config.nbr"));
        name->setText(typed);
        // QFileDialog::accept() is protected, so the slot is called by name through the
        // meta-object. It takes the same path as a press of the accept button.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    EXPECT_EQ(chosen, typed);
}

TEST(WidgetFileDialogs, TheDocumentsFolderWhenItExistsAndANameWithoutExtensionGetsIt) {
    ASSERT_TRUE(QDir().mkpath(documents()));
    const std::optional<QString> chosen = runWidgetDialog(true, [](QFileDialog &dialog) {
        EXPECT_EQ(QDir(dialog.directory()).absolutePath(), QDir(documents()).absolutePath());
        // No extension is typed: "mine" has to come back as "mine.nbr", placed in the dialog's
        // folder.
        dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("mine"));
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    EXPECT_EQ(chosen, QDir(documents()).filePath(QStringLiteral("mine.nbr")));
    // Leaves the home without the folder again, as it was before this test.
    QDir(documents()).removeRecursively();
}

TEST(WidgetFileDialogs, TheOpenFilterShowsConfigurationFilesInAnyCaseAndCancelGivesNothing) {
    QDir(documents()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(documents()));
    // Five empty files, of which three match the filter by their last extension in some mix of
    // cases. "config.json" has another one, and "config.nbr.bak" has "nbr" in the middle but ends
    // in "bak".
    for (const char *name : {"config.nbr", "CONFIG.NBR", "Config.Nbr", "config.json", "config.nbr.bak"})
        QFile(QDir(documents()).filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    QStringList shown;
    const std::optional<QString> chosen = runWidgetDialog(false, [&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("Apri"));
        // Qt's file system model reads the folder in a thread of its own, so the names arrive
        // after the dialog is shown. Waiting for at least three lets a wrong fourth name reach the
        // comparison below, which prints the whole list.
        EXPECT_TRUE(waitUntil([&] { return shownNames(dialog).size() >= 3; }));
        // Copied out while the dialog is still open; the comparison runs after it has gone.
        shown = shownNames(dialog);
        dialog.reject();
    });
    // The order in the view is not under test. The sort is case-sensitive, with capitals first:
    // "CONFIG.NBR" precedes "Config.Nbr" because 'O' sorts before 'o', and "config.nbr" comes
    // last.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("CONFIG.NBR"), QStringLiteral("Config.Nbr"),
                                  QStringLiteral("config.nbr")}));
    EXPECT_EQ(chosen, std::nullopt);
    QDir(documents()).removeRecursively();
}

// The fake portal, started for one test and ended with it.
struct FakePortal {
    // Blocks for up to 20 seconds until the script prints its first line, so that a test does not
    // ask the bus too early. A constructor cannot hold an ASSERT, so the outcome goes into `ready`
    // and the test has to check it.
    explicit FakePortal(const QString &answer) {
        // The script's errors go straight to the test's own error output, while its standard
        // output stays readable for the "ready" line.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(NUBRELA_TEST_DIR "/fake_portal.py"),
                                                           record.filePath(QStringLiteral("calls")), answer});
        ready = process.waitForReadyRead(20'000) && process.readLine().startsWith("ready");
    }
    // Waits for the process to end, so a portal from one test is not left running into the next,
    // which may start its own.
    ~FakePortal() {
        process.terminate();
        process.waitForFinished(5'000);
    }
    // The record holds one JSON object per line, the newest last, and is read anew at each call.
    // An unreadable file gives an empty object; an empty one does too, as split() yields at least
    // one element for last().
    QJsonObject lastCall() const {
        QFile file(record.filePath(QStringLiteral("calls")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        return QJsonDocument::fromJson(lines.last()).object();
    }

    // Declared before the process: members are destroyed in reverse order, so the folder is
    // removed after the process that writes into it.
    QTemporaryDir record;
    QProcess process;
    bool ready = false;
};

TEST(PortalFileDialogs, TheSaveIsAskedInTheOperatorsWordsAndItsAnswerIsTheChosenPath) {
    // With no Documents folder the dialog has to start in the home, which the `current_folder`
    // check below relies on.
    QDir(documents()).removeRecursively();
    FakePortal portal(QStringLiteral("file:///home/op/Scrivania/config%20nuova.nbr"));
    ASSERT_TRUE(portal.ready);
    ASSERT_TRUE(QCoro::waitFor(PortalFileDialogs::isAvailable(QDBusConnection::sessionBus(), 5s)));

    PortalFileDialogs dialogs;
    // The portal answers with a URI and the caller gets a local path, so "%20" comes back as a
    // space.
    EXPECT_EQ(QCoro::waitFor(dialogs.saveFile(kSave)), QStringLiteral("/home/op/Scrivania/config nuova.nbr"));
    const QJsonObject call = portal.lastCall();
    EXPECT_EQ(call.value(QStringLiteral("method")).toString(), QStringLiteral("SaveFile"));
    EXPECT_EQ(call.value(QStringLiteral("title")).toString(), QStringLiteral("Esporta configurazioni"));
    const QJsonObject options = call.value(QStringLiteral("options")).toObject();
    EXPECT_EQ(options.value(QStringLiteral("accept_label")).toString(), QStringLiteral("Salva"));
    EXPECT_EQ(options.value(QStringLiteral("current_name")).toString(), QStringLiteral("config.nbr"));
    // The portal takes the folder as a byte array closed by a null byte, and that byte is part of
    // the expected value.
    EXPECT_EQ(options.value(QStringLiteral("current_folder")).toString(),
              QString(QDir::homePath() + QChar(u'\0')));
    EXPECT_TRUE(options.value(QStringLiteral("modal")).toBool());
    const QString filters = QString::fromUtf8(
        QJsonDocument(options.value(QStringLiteral("filters")).toArray()).toJson(QJsonDocument::Compact));
    // Portal patterns are case-sensitive, so each letter of "nbr" is widened to both cases. The 0
    // marks a glob pattern, as opposed to a MIME type.
    const char *const wantFilters = R"json([["Configurazioni Nubrela (*.nbr)",[[0,"*.[nN][bB][rR]"]]]])json";
    EXPECT_EQ(filters, QString::fromUtf8(wantFilters));

    // The fake gives the same answer to both methods, so the recorded call is what tells opening
    // from saving.
    EXPECT_EQ(QCoro::waitFor(dialogs.openFile(kOpen)), QStringLiteral("/home/op/Scrivania/config nuova.nbr"));
    EXPECT_EQ(portal.lastCall().value(QStringLiteral("method")).toString(), QStringLiteral("OpenFile"));
    EXPECT_EQ(portal.lastCall()
                  .value(QStringLiteral("options"))
                  .toObject()
                  .value(QStringLiteral("accept_label"))
                  .toString(),
              QStringLiteral("Apri"));
}

TEST(PortalFileDialogs, ACancelledDialogGivesNothing) {
    FakePortal portal(QStringLiteral("cancel"));
    ASSERT_TRUE(portal.ready);
    PortalFileDialogs dialogs;
    // A cancelled dialog is an absent value, not an empty path.
    EXPECT_EQ(QCoro::waitFor(dialogs.saveFile(kSave)), std::nullopt);
}

// The case without a portal comes first, before the fake is on the bus. A new object is made for
// the second case, so a choice remembered by the first cannot decide it.
TEST(DesktopFileDialogs, ThePortalWhereOneRunsElseQtsOwnDialog) {
    {
        DesktopFileDialogs without;
        EXPECT_EQ(QCoro::waitFor(without.kind()), DesktopFileDialogs::Kind::widgets);
    }
    FakePortal portal(QStringLiteral("file:///tmp/x.nbr"));
    ASSERT_TRUE(portal.ready);
    DesktopFileDialogs with;
    EXPECT_EQ(QCoro::waitFor(with.kind()), DesktopFileDialogs::Kind::portal);
    EXPECT_EQ(QCoro::waitFor(with.saveFile(kSave)), QStringLiteral("/tmp/x.nbr"));
}

} // namespace
} // namespace nubrela

// Qt's widget dialogs need the widget application object.
int main(int argc, char **argv) {
    // Comes before anything else, because the tests delete folders in the home and talk to the
    // session bus.
    if (nubrela::testing::refuseOutsidePrivateSession(argv[0])) return 2;
    // Has to be set before the application object, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // After InitGoogleTest, which takes gtest's own flags out of the argument list.
    nubrela::testing::installTestWatchdog(argc, argv);
    return RUN_ALL_TESTS();
}
