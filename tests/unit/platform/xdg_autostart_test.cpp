// The start-at-login entry as a desktop reads it: GLib parses it and starts the program it names,
// with the arguments it names, whatever the program's path holds.
#include "app/platform/xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

// A stand-in program that writes what it was started with: its path and its arguments, each
// ended by a NUL, then a mark that it is done.
bool writeRecordingProgram(const QString &path, const QString &output) {
    // The folder has to be made first, and its name may hold slashes of its own:
    // "a\nExec=/bin/touch /tmp/x" becomes several nested folders.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Inside single quotes the shell takes everything literally except the quote itself, so each
    // one closes the string, adds an escaped quote and opens it again: a'b becomes a'\''b.
    QByteArray quotedOutput = output.toUtf8();
    quotedOutput.replace('\'', "'\\''");
    // The NUL after each item keeps arguments with spaces or line breaks apart. The ".done" file
    // is made last, so once it exists the record is complete.
    file.write("#!/bin/sh\nout='" + quotedOutput +
               "'\nprintf '%s\\0' \"$0\" \"$@\" >\"$out\"\n: >\"$out.done\"\n");
    file.close();
    // Without the owner's execute permission the entry could not start the script.
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Hands the entry to a Python helper and returns the JSON object it prints. A helper still running
// after 30 seconds is killed. Output that is not valid JSON gives an empty object, so the caller
// then finds "taken" false. EXPECT is used because a fatal assertion cannot return from a function
// that has a result.
QJsonObject launchedByGlib(const QString &entry, const QString &output) {
    QProcess reader;
    reader.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(NUBRELA_SOURCE_DIR "/tests/unit/platform/launch_desktop_entry.py"), entry, output});
    if (!reader.waitForFinished(30'000)) reader.kill();
    const QByteArray printed = reader.readAllStandardOutput();
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(printed).object();
}

// A key missing from the JSON gives an empty list, which then fails the caller's comparison.
QStringList texts(const QJsonValue &array) {
    QStringList out;
    for (const QJsonValue &v : array.toArray()) out << v.toString();
    return out;
}

// Both entries share one folder and are told apart by file name alone. The standard one is
// switched on first, so that the profile's entry reading as off shows it looks for its own file,
// and it must still be on after the profile's has been switched off.
TEST(XdgAutostart, EachProfileHasItsOwnEntryThatStartsThatProfile) {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("autostart"));
    XdgAutostart standard(folder, QStringLiteral("/usr/bin/nubrela"));
    XdgAutostart par(folder, QStringLiteral("/usr/bin/nubrela"), QStringLiteral("par"));
    EXPECT_EQ(QFileInfo(standard.entryPath()).fileName(), QStringLiteral("nubrela.desktop"));
    EXPECT_EQ(QFileInfo(par.entryPath()).fileName(), QStringLiteral("nubrela-par.desktop"));

    ASSERT_TRUE(standard.enable(false));
    EXPECT_TRUE(standard.isEnabled());
    EXPECT_FALSE(par.isEnabled()) << "the standard profile's entry is not the profile's";
    ASSERT_TRUE(par.enable(true));
    ASSERT_TRUE(par.disable());
    EXPECT_FALSE(par.isEnabled());
    EXPECT_TRUE(standard.isEnabled()) << "switching a profile's entry off leaves the standard one";
}

// Each case puts the recording program in a folder with an awkward name, writes an entry for it,
// and compares both what was read from the entry and what the started program recorded with the
// path and arguments expected.
TEST(XdgAutostart, AnOddProgramPathStartsThatProgramWithTheEntrysArguments) {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("autostart"));
    const QString output = home.filePath(QStringLiteral("started"));
    struct Case {
        const char *name;
        QString folderName; // the folder under the temporary one that holds the program
        QString profile;
        bool hidden;
    };
    // clang-format off
    const Case cases[] = {
        {"plain",                      QStringLiteral("bin"),                       QStringLiteral(""),    false},
        {"a profile, in the tray",     QStringLiteral("bin"),                       QStringLiteral("par"), true},
        {"spaces and quotes",          QStringLiteral("my \"apps\" 'x'"),           QStringLiteral("par"), false},
        {"shell characters",           QStringLiteral("$HOME `id` \\ ~ *"),         QStringLiteral(""),    true},
        {"a newline adding a key",     QStringLiteral("a\nExec=/bin/touch /tmp/x"), QStringLiteral("par"), false},
        {"a tab and a return",         QStringLiteral("a\tb\rc"),                   QStringLiteral(""),    false},
        {"not ASCII",                  QStringLiteral("città ü €"),                 QStringLiteral(""),    false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases record to the same path. An old record or an old ".done" mark could otherwise
        // be taken for this case's result.
        QFile::remove(output);
        QFile::remove(output + QStringLiteral(".done"));
        const QString program = home.filePath(c.folderName + QStringLiteral("/nubrela"));
        ASSERT_TRUE(writeRecordingProgram(program, output));
        XdgAutostart entry(folder, program, c.profile);
        ASSERT_TRUE(entry.enable(c.hidden));

        const QJsonObject read = launchedByGlib(entry.entryPath(), output);
        // Stops the test if the entry was not accepted, and prints its command; the lists compared
        // below would mean nothing.
        ASSERT_TRUE(read.value(QStringLiteral("taken")).toBool())
            << read.value(QStringLiteral("exec")).toString().toStdString();
        QStringList wantArguments;
        // The order matters, as the lists are compared item by item: the second case expects the
        // program, then --profile, par and --hidden. The standard profile adds no option.
        if (!c.profile.isEmpty()) wantArguments << QStringLiteral("--profile") << c.profile;
        if (c.hidden) wantArguments << QStringLiteral("--hidden");
        const QStringList want = QStringList{program} + wantArguments;
        // Joined with a bar to give one readable string on failure; no path or argument in the
        // table holds that character.
        EXPECT_EQ(texts(read.value(QStringLiteral("argv"))).join(u'|').toStdString(),
                  want.join(u'|').toStdString());
        EXPECT_EQ(texts(read.value(QStringLiteral("started"))).join(u'|').toStdString(),
                  want.join(u'|').toStdString());
        // A line break written raw into the file would end the command early and start a second
        // Exec line. Exactly one Exec and six keys in total show that the path added no line of
        // its own, whatever the profile and the hidden option.
        EXPECT_EQ(texts(read.value(QStringLiteral("keys"))).count(QStringLiteral("Exec")), 1);
        EXPECT_EQ(texts(read.value(QStringLiteral("keys"))).size(), 6)
            << texts(read.value(QStringLiteral("keys"))).join(QLatin1Char(' ')).toStdString();
        // Removed so that the next case does not start with this one's entry in the shared folder.
        ASSERT_TRUE(entry.disable());
    }
}

TEST(XdgAutostart, APathNoEntryCanHoldIsRefusedAndWritesNothing) {
    QTemporaryDir home;
    // The literal is split because a hex escape takes in every hex digit that follows: "\x01b" in
    // one piece would be the single character 0x1b, not 0x01 and then the letter b.
    XdgAutostart entry(home.filePath(QStringLiteral("autostart")), QStringLiteral("/opt/a\x01"
                                                                                  "b/nubrela"));
    EXPECT_FALSE(entry.enable(false));
    EXPECT_FALSE(entry.isEnabled());
    // Control characters and a percent sign in the path give no text at all, rather than an entry
    // with the path altered. In an Exec line the percent sign introduces a field code.
    EXPECT_EQ(XdgAutostart::entryText(QStringLiteral("/opt/a\x1b/nubrela"), false), std::nullopt);
    EXPECT_EQ(XdgAutostart::entryText(QStringLiteral("/opt/100%/nubrela"), false), std::nullopt);
}

} // namespace
} // namespace nubrela
