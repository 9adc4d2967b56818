// The one save every file of the editor and of gravoc goes through: a failed write leaves the
// earlier file as it was and says why, a target that is not a regular file is never replaced,
// and a symbolic link is written through.

#include "TestFiles.h"
#include "presets/PresetFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace gravoc;

using namespace gravoc::test;

namespace {

const QByteArray Earlier("earlier content\n");

// Every name in the folder, hidden ones too: a failed save leaves no temporary file behind.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot,
                                  QDir::Name);
}

mode_t fileType(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Lowers the soft file-size limit for as long as it lives; SIGXFSZ is ignored meanwhile, so a
// write past the limit fails with EFBIG instead of ending the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_ok = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_ok = false;
};

} // namespace

class TestWholeFileSave : public QObject {
    Q_OBJECT

private slots:
    // Under a file-size limit, a save that fits replaces the file; one that does not fails,
    // names the file and the reason, and leaves the earlier content.
    void fileSizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("saved");
        QTest::newRow("well below") << 100 << true;
        QTest::newRow("at the limit") << 1024 << true;
        QTest::newRow("one byte over") << 1025 << false;
        QTest::newRow("far over") << 64 * 1024 << false;
    }
    void fileSizeLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("b.json"));
        QVERIFY(writeFile(path, Earlier));
        const QByteArray bytes(size, 'x');
        QString reason;
        bool ok = false;
        {
            FileSizeLimit limit(1024);
            QVERIFY(limit.ok());
            ok = writeWholeFile(path, bytes, &reason);
        }
        QCOMPARE(ok, saved);
        QCOMPARE(fileBytes(path), saved ? bytes : Earlier);
        QCOMPARE(namesIn(dir.path()), QStringList{"b.json"});
        if (!saved) {
            QVERIFY2(reason.contains(QDir::toNativeSeparators(path)), qPrintable(reason));
            QVERIFY2(reason.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
                     qPrintable(reason));
        }
    }

    // A full file system: an 8 KiB tmpfs mounted in the test's own folder, filled up.
    void fullFileSystem()
    {
        QTemporaryDir dir;
        const QString mountPoint = dir.filePath(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(mountPoint));
        const QByteArray mp = QFile::encodeName(mountPoint);
        if (::mount("tmpfs", mp.constData(), "tmpfs", 0, "size=8k") != 0)
            QSKIP("a tmpfs cannot be mounted here");
        const auto unmount = qScopeGuard([&] { ::umount(mp.constData()); });
        const QString path = QDir(mountPoint).filePath(QStringLiteral("b.json"));
        QVERIFY(writeFile(path, Earlier));
        // Fill what is left.
        {
            QFile filler(QDir(mountPoint).filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(512, 'f');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        QString reason;
        QVERIFY(!writeWholeFile(path, QByteArray(6000, 'n'), &reason));
        QVERIFY2(reason.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                 qPrintable(reason));
        QCOMPARE(fileBytes(path), Earlier);
        QCOMPARE(namesIn(mountPoint), (QStringList{"b.json", "filler"}));
    }

    // What is not a regular file is refused before anything is written, and stays what it was.
    // The nodes are made in the test's own folder, never under /dev.
    void refusesWhatIsNotARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("described");
        QTest::newRow("folder") << "folder" << "a folder";
        QTest::newRow("FIFO") << "fifo" << "a pipe (FIFO)";
        QTest::newRow("character device") << "chr" << "a device";
        QTest::newRow("socket") << "socket" << "a socket";
        QTest::newRow("link to a FIFO") << "link-fifo" << "a pipe (FIFO)";
    }
    void refusesWhatIsNotARegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, described);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("target"));
        const QByteArray p = QFile::encodeName(path);
        QString node = path;
        int socketFd = -1;
        const auto closeSocket = qScopeGuard([&] {
            if (socketFd >= 0)
                ::close(socketFd);
        });
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(p.constData(), 0600), 0);
        } else if (kind == QLatin1String("chr")) {
            // The numbers of the null device, but the node is the test's own.
            if (::mknod(p.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                QSKIP("device nodes cannot be made here");
        } else if (kind == QLatin1String("socket")) {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (p.size() >= qsizetype(sizeof address.sun_path))
                QSKIP("the temporary folder's path is too long for a socket");
            std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
            QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        } else {
            node = dir.filePath(QStringLiteral("fifo"));
            QCOMPARE(::mkfifo(QFile::encodeName(node).constData(), 0600), 0);
            QVERIFY(QFile::link(node, path));
        }
        const mode_t typeBefore = fileType(path);
        const QStringList namesBefore = namesIn(dir.path());

        QString reason;
        QVERIFY(!writeWholeFile(path, "{}", &reason));
        QVERIFY2(reason.contains(described), qPrintable(reason));
        QVERIFY2(reason.contains(QStringLiteral("not a regular file")), qPrintable(reason));
        QCOMPARE(fileType(path), typeBefore);
        QVERIFY(fileType(node) != S_IFREG);
        QCOMPARE(namesIn(dir.path()), namesBefore);
    }

    // A symbolic link is written through: the file it names gets the bytes, in its own folder,
    // and the link stays a link. A link to a file not there yet makes that file.
    void writesThroughSymbolicLink_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("to a file") << true;
        QTest::newRow("to a file not there yet") << false;
    }
    void writesThroughSymbolicLink()
    {
        QFETCH(bool, targetExists);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        const QString target = dir.filePath(QStringLiteral("real/preset.txt"));
        if (targetExists) {
            QVERIFY(writeFile(target, Earlier));
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
        }
        const QString link = dir.filePath(QStringLiteral("link.txt"));
        // A relative link, as a user makes one with ln -s.
        QCOMPARE(::symlink("real/preset.txt", QFile::encodeName(link).constData()), 0);

        QString reason;
        QVERIFY2(writeWholeFile(link, "new", &reason), qPrintable(reason));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(fileType(target), mode_t(S_IFREG));
        QCOMPARE(fileBytes(target), QByteArray("new"));
        QCOMPARE(namesIn(dir.filePath(QStringLiteral("real"))), QStringList{"preset.txt"});
        if (targetExists)
            QVERIFY(!(QFile::permissions(target) & (QFile::ReadGroup | QFile::ReadOther)));
    }
};

QTEST_GUILESS_MAIN(TestWholeFileSave)
#include "tst_wholefilesave.moc"
