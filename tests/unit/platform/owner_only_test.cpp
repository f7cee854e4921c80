/*
 * Checks, on real folders in a temporary directory, that folders made through owner_only come out
 * with mode 0700 while folders that were already above them keep their mode. The fixture fixes the
 * umask and opens the root to 0755, so every mode compared later comes from the call under test or
 * from an explicit chmod. The last test asks the path service for its support folder and looks at
 * the modes that request leaves behind.
 */
#include "app/platform/owner_only.h"
#include "app/platform/path_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace nubrela;

// Reads the mode with lstat, so a symbolic link would report its own mode and not its target's. A
// missing path gives 0, which matches no expected row and so fails the comparison.
unsigned modeOf(const QString &path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return unsigned(status.st_mode & 07777);
}

// A failed assertion returns from this helper only; the calling test is marked failed but carries
// on.
void setMode(const QString &path, unsigned mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0) << path.toStdString();
}

struct Expected {
    const char *folder;
    unsigned mode;
};

void expectModes(const QString &root, std::initializer_list<Expected> rows) {
    for (const Expected &row : rows) {
        const QString path = QDir(root).filePath(QString::fromLatin1(row.folder));
        SCOPED_TRACE(path.toStdString());
        // A failed comparison prints the numbers in decimal (0755 shows as 493), so the octal form
        // is added to the message.
        EXPECT_EQ(modeOf(path), row.mode) << std::oct << modeOf(path);
    }
}

class OwnerOnlyFolders : public ::testing::Test {
protected:
    // The umask belongs to the whole process and 022 makes plain mkpath folders come out as 0755,
    // whatever the shell had set. The root needs its own chmod because QTemporaryDir makes it
    // 0700.
    void SetUp() override {
        ::umask(022);
        ASSERT_TRUE(m_root.isValid());
        setMode(m_root.path(), 0755);
    }
    QTemporaryDir m_root;
};

// Every level the program makes is the owner's from the moment it exists, not only the last one.
TEST_F(OwnerOnlyFolders, EveryLevelMadeIsOwnerOnlyAndTheOnesThereStayAsTheyWere) {
    ASSERT_TRUE(QDir().mkpath(m_root.filePath(QStringLiteral("share"))));
    setMode(m_root.filePath(QStringLiteral("share")), 0755);
    ASSERT_TRUE(owner_only::makeFolder(m_root.filePath(QStringLiteral("share/Nubrela/Nubrela/https"))));
    expectModes(m_root.path(), {{".", 0755},
                                {"share", 0755},
                                {"share/Nubrela", 0700},
                                {"share/Nubrela/Nubrela", 0700},
                                {"share/Nubrela/Nubrela/https", 0700}});
    // Made again, an open leaf left by an older release is closed; its parents are not touched.
    setMode(m_root.filePath(QStringLiteral("share/Nubrela/Nubrela/https")), 0755);
    ASSERT_TRUE(owner_only::makeFolder(m_root.filePath(QStringLiteral("share/Nubrela/Nubrela/https"))));
    expectModes(m_root.path(), {{"share", 0755}, {"share/Nubrela/Nubrela/https", 0700}});
}

TEST_F(OwnerOnlyFolders, AFileWhereAFolderBelongsIsAFailure) {
    QFile file(m_root.filePath(QStringLiteral("taken")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(owner_only::makeFolder(m_root.filePath(QStringLiteral("taken"))));
    // Here the file stands in the middle of the path, not at its end; the empty path below must
    // fail as well.
    EXPECT_FALSE(owner_only::makeFolder(m_root.filePath(QStringLiteral("taken/below"))));
    EXPECT_FALSE(owner_only::makeFolder({}));
}

// The support folder's parent is the organisation's folder: this program's own, closed at start
// when an older release left it open; the data home above it belongs to the desktop.
TEST_F(OwnerOnlyFolders, TheSupportFolderAndTheOrganisationsFolderAreClosedAtStart) {
    QCoreApplication::setOrganizationName(QStringLiteral("Nubrela"));
    QCoreApplication::setApplicationName(QStringLiteral("Nubrela"));
    const QString dataHome = m_root.filePath(QStringLiteral("data"));
    // Set before the path service is asked, because Qt takes the data home from this variable.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    ASSERT_TRUE(QDir().mkpath(dataHome + QStringLiteral("/Nubrela/Nubrela")));
    for (const char *folder : {"data", "data/Nubrela", "data/Nubrela/Nubrela"})
        setMode(m_root.filePath(QString::fromLatin1(folder)), 0755);
    EXPECT_EQ(StandardPathService().applicationSupportFolder(),
              dataHome + QStringLiteral("/Nubrela/Nubrela"));
    expectModes(m_root.path(), {{"data", 0755}, {"data/Nubrela", 0700}, {"data/Nubrela/Nubrela", 0700}});
    qunsetenv("XDG_DATA_HOME");
}

} // namespace
