/*
 * Checks the stream and temporary-file layer from the outside: memory streams for byte layout,
 * bounds and growth, file streams for round trips and error messages, and whole-file streams and
 * WriteWholeFile for writing beside a target and replacing it only on Commit. Each test builds its
 * own streams and files, mostly under a QTemporaryDir or a size-limited TSmallDisk, so the tests
 * share no state. The anonymous-namespace helpers read and write files with QFile, which keeps the
 * expected contents independent of the streams under test. TPipePartner runs a thread that keeps a
 * named pipe's open from blocking while a test opens it.
 */
#include "host/exceptions.h"
#include "host/streams.h"
#include "host/tempfiles.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

TEST(Streams, NumbersAreWrittenLittleEndian) {
    TMemoryStream s;
    s.WriteUInt8(0x01);
    s.WriteUInt16(0x0302);
    s.WriteInt32(-2);
    s.WriteInt64(0x0807060504030201LL);
    s.WriteSingle(1.0f);
    s.WriteDouble(-2.0);
    // Each value is laid out lowest byte first, so 0x0302 appears as 0x02 then 0x03, and -2 as
    // 0xFE followed by three 0xFF.
    const uint8_t Expected[] = {0x01, 0x02, 0x03, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                0x08, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0x00, 0xC0};
    ASSERT_EQ(s.Size(), int64_t(sizeof Expected));
    EXPECT_EQ(0, memcmp(s.Memory(), Expected, sizeof Expected));
    s.SetPosition(0);
    EXPECT_EQ(s.ReadUInt8(), 1);
    EXPECT_EQ(s.ReadUInt16(), 0x0302);
    EXPECT_EQ(s.ReadInt32(), -2);
    EXPECT_EQ(s.ReadInt64(), 0x0807060504030201LL);
    EXPECT_EQ(s.ReadSingle(), 1.0f);
    EXPECT_EQ(s.ReadDouble(), -2.0);
}

TEST(Streams, AShortReadRaisesAndPlainReadSaysHowFar) {
    TMemoryStream s;
    s.WriteUInt16(7);
    s.SetPosition(0);
    char Buf[4];
    // ReadBuffer raises when fewer bytes remain than asked for: two are stored, four are wanted.
    EXPECT_THROW(s.ReadBuffer(Buf, 4), EReadError);
    s.SetPosition(1);
    EXPECT_THROW(s.ReadUInt32(), EReadError);
    s.SetPosition(0);
    // Plain Read does not raise; it returns how many bytes it delivered, here the two that exist.
    EXPECT_EQ(s.Read(Buf, 4), 2);
    // A position before the start or past the end reads nothing instead of raising.
    s.SetPosition(-5);
    EXPECT_EQ(s.Read(Buf, 1), 0);
    s.SetPosition(100);
    EXPECT_EQ(s.Read(Buf, 1), 0);
}

TEST(Streams, WritingPastTheEndGrowsWithZeros) {
    TMemoryStream s;
    s.SetPosition(4);
    // Writing at position 4 of an empty stream fills bytes 0 to 3 with zeros, giving a size of 5.
    s.WriteUInt8(9);
    EXPECT_EQ(s.Size(), 5);
    s.SetSize(8);
    EXPECT_EQ(s.Memory()[7], 0);
    // Shrinking below the position pulls the position back to the new end.
    s.SetSize(2);
    EXPECT_EQ(s.Position(), 2);
}

TEST(Streams, FileStreamsRoundTripAndCopy) {
    QString Name;
    {
        // The stream closes at the end of this block, so its bytes are on disk before LoadFromFile
        // reads them.
        auto f = CreateTempFileStream(Name);
        EXPECT_TRUE(QFileInfo(Name).fileName().startsWith("Pim"));
        f->WriteUInt32(0xA1B2C3D4);
        f->WriteUInt16(0x0102);
        EXPECT_EQ(f->Size(), 6);
    }
    TMemoryStream m;
    m.LoadFromFile(Name);
    ASSERT_EQ(m.Size(), 6);
    EXPECT_EQ(m.ReadUInt32(), 0xA1B2C3D4u);
    TMemoryStream copy;
    // After the ReadUInt32 above, m sits at position 4, yet all six bytes are copied: a count of 0
    // copies the whole source.
    copy.CopyFrom(m, 0);
    EXPECT_EQ(copy.Size(), 6);
    EXPECT_EQ(0, memcmp(copy.Memory(), m.Memory(), 6));
    QFile::remove(Name);
    // The file was just removed, so opening it for reading must fail.
    EXPECT_THROW(TFileStream(Name, fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream("/nonexistent-dir/x.pim", fmCreate), EFCreateError);
}

TEST(Streams, TemporaryFilesAreDistinctAndExist) {
    const QString a = CreateTempFileName();
    const QString b = CreateTempFileName();
    EXPECT_NE(a, b);
    // Each call creates the file as well as naming it, which is why both names are distinct and
    // already exist.
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_TRUE(a.startsWith(TempDirectory() + "Pim"));
    EXPECT_TRUE(a.endsWith(".tmp"));
    QFile::remove(a);
    QFile::remove(b);
}

TEST(Streams, AbsurdSizesAndCountsRaiseTheStreamErrors) {
    TMemoryStream s;
    s.WriteUInt32(1);
    TMemoryStream t;
    EXPECT_THROW(t.CopyFrom(s, -1), EReadError);
    // A position of 2 to the 62nd is far past anything that can be allocated; the write raises and
    // leaves the size at 4.
    s.SetPosition(int64_t(1) << 62);
    EXPECT_THROW(s.WriteUInt8(1), EWriteError);
    EXPECT_EQ(s.Size(), 4);
}

TEST(Streams, ATemporaryFilePrefixCannotLeaveTheTemporaryDirectory) {
    // A prefix holding a path separator could place the file outside TempDirectory, so both are
    // refused.
    EXPECT_THROW(CreateTempFileName("../Pim"), EFCreateError);
    EXPECT_THROW(CreateTempFileName("sub/Pim"), EFCreateError);
}

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// expected content.
QByteArray ReadAll(const QString& Name) {
    QFile File(Name);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

void WriteAll(const QString& Name, const QByteArray& Bytes) {
    QFile File(Name);
    // An ASSERT inside this void helper returns only from the helper, so the calling test goes on
    // after a failure.
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    ASSERT_EQ(File.write(Bytes), Bytes.size());
}

// Keeps opening the other end of a named pipe while it lives, so that an open of the pipe that waits
// for that end comes back (and a test sees it succeed) instead of waiting for ever.
class TPipePartner {
public:
    explicit TPipePartner(const QString& Pipe)
        : FThread([this, Path = QFile::encodeName(Pipe)] {
              while (!FDone) {
                  // A non-blocking write open succeeds only while some reader has the pipe open,
                  // and a non-blocking read open always does; trying both pairs with whichever end
                  // the test is waiting on.
                  for (int Flags : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK}) {
                      const int Handle = ::open(Path.constData(), Flags);
                      if (Handle >= 0) ::close(Handle);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    // The thread's loop ends only when FDone is set, so the join must follow the store.
    ~TPipePartner() {
        FDone = true;
        FThread.join();
    }

private:
    std::atomic<bool> FDone{false};
    std::thread FThread;
};

} // namespace

TEST(Streams, AFileThatCannotBeReadOrWrittenIsNamedWithTheCause) {
    QTemporaryDir Dir;
    const QString Short = Dir.filePath(QStringLiteral("short.rep"));
    WriteAll(Short, "abc");
    const QString Folder = Dir.path();
    const QString Pipe = Dir.filePath(QStringLiteral("pipe.pim"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Pipe).constData(), 0600), 0);
    // Partner must live while the pipe cases run, or opening the pipe would block and the test
    // would hang.
    TPipePartner Partner(Pipe);
    const struct {
        const char* What;
        std::function<void()> Action;
        QString Message;
    } Cases[] = {
        {"a folder opened as a file", [&] { TFileStream(Folder, fmOpenRead); },
         QStringLiteral("Cannot open file \"%1\". Is a directory").arg(Folder)},
        {"a read past the end of a file",
         [&] {
             TFileStream File(Short, fmOpenRead);
             File.ReadUInt32();
         },
         QStringLiteral("Cannot read file \"%1\". The file is damaged or cut short").arg(Short)},
        {"a write to a file open for reading",
         [&] {
             TFileStream File(Short, fmOpenRead);
             File.WriteUInt8(1);
         },
         QStringLiteral("Cannot write file \"%1\". Bad file descriptor").arg(Short)},
        {"a named pipe opened for reading", [&] { TFileStream(Pipe, fmOpenRead); },
         QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(Pipe)},
        {"a named pipe opened for writing", [&] { TFileStream(Pipe, fmOpenWrite); },
         QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(Pipe)},
        {"a seek before the start of a file",
         [&] {
             TFileStream File(Short, fmOpenRead);
             File.Seek(-10, soBeginning);
         },
         QStringLiteral("Cannot seek in file \"%1\". Invalid argument").arg(Short)},
        {"a read past the end of memory",
         [] {
             TMemoryStream Memory;
             Memory.ReadUInt32();
         },
         QStringLiteral("Stream read error")},
    };
    // An action that does not raise leaves Message empty, which fails the comparison and names the
    // case through What.
    for (const auto& C : Cases) {
        QString Message;
        try {
            C.Action();
        } catch (const EStreamError& E) {
            // The message joins the action and the file name with the system's reason, as the
            // strings in Cases show.
            Message = E.Message();
        }
        EXPECT_EQ(Message, C.Message) << C.What;
    }
}

TEST(Streams, AWholeFileTakesItsTargetsPlaceOnlyWhenCommitted) {
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("doc.pim"));
    WriteAll(Name, "earlier");
    {
        TWholeFileStream File(Name);
        // Writing 9 bytes and then overwriting the first one at position 0 shows the stream seeks
        // within the new bytes.
        File.WriteBuffer("new bytes", 9);
        File.SetPosition(0);
        File.WriteBuffer("N", 1);
        EXPECT_EQ(ReadAll(Name), QByteArray("earlier")); // written beside it
        // The new bytes go to a second file in the same folder, so the folder holds two files
        // while the stream is open.
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 2);
    }
    // Destroying the stream without Commit removes the second file and leaves the target
    // unchanged.
    EXPECT_EQ(ReadAll(Name), QByteArray("earlier")); // freed without Commit
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"doc.pim"});
    {
        TWholeFileStream File(Name);
        File.WriteBuffer("new bytes", 9);
        File.SetPosition(0);
        File.WriteBuffer("N", 1);
        File.Commit();
    }
    // After Commit the target holds the written bytes, with the first byte replaced, and the
    // second file is gone.
    EXPECT_EQ(ReadAll(Name), QByteArray("New bytes"));
    EXPECT_EQ(QFileInfo(Name).permissions() & QFile::WriteOwner, QFile::WriteOwner);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"doc.pim"});
    try {
        TWholeFileStream File(Dir.filePath(QStringLiteral("no such folder/doc.pim")));
        // The constructor itself must raise when the folder does not exist; reaching this line
        // means a stream was made.
        FAIL() << "made";
    } catch (const EFCreateError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Cannot create file \"%1\". No such file or directory")
                                   .arg(Dir.filePath(QStringLiteral("no such folder/doc.pim"))));
    }
}

TEST(Streams, AWholeFileThatDoesNotFitTheDiskLeavesTheEarlierFileByteForByte) {
    // A 256 KiB volume; skipped where the platform cannot provide one, with the reason reported.
    TSmallDisk Disk(256 * 1024);
    if (!Disk.Available()) GTEST_SKIP() << Disk.Why().toStdString();
    const QString Name = Disk.Path(QStringLiteral("doc.pim"));
    QByteArray Earlier(70 * 1024, '\0');
    for (int i = 0; i < Earlier.size(); ++i)
        Earlier[i] = char(i * 7);
    WriteAll(Name, Earlier);
    // With 100 KiB taken, the 1 MiB write below cannot fit beside the 70 KiB file.
    Disk.Fill(100 * 1024);
    const QByteArray Big(1024 * 1024, 'b');
    {
        // The write that finds the disk full raises, as every stream does.
        TWholeFileStream File(Name);
        EXPECT_THROW(File.WriteBuffer(Big.constData(), Big.size()), EWriteError);
    }
    EXPECT_EQ(ReadAll(Name), Earlier);
    EXPECT_EQ(Disk.Files(), QStringList{"doc.pim"});
    {
        // A writer that does not look at its writes hears of the failure when it commits.
        TWholeFileStream File(Name);
        // Plain Write returns a count instead of raising, so the failure surfaces only at Commit.
        File.Write(Big.constData(), Big.size());
        try {
            File.Commit();
            FAIL() << "committed";
        } catch (const EWriteError& E) {
            EXPECT_EQ(E.Message(),
                      QStringLiteral("Cannot write file \"%1\". No space left on device").arg(Name));
        }
    }
    EXPECT_EQ(ReadAll(Name), Earlier);
    EXPECT_EQ(Disk.Files(), QStringList{"doc.pim"});
}

TEST(Streams, AWholeFileWritesWhatALinkNamesAndTakesEveryNameTheFolderTakes) {
    QTemporaryDir Dir;
    auto Link = [&](const char* Name, const char* To) {
        const QString Path = Dir.filePath(QString::fromUtf8(Name));
        EXPECT_EQ(::symlink(To, QFile::encodeName(Path).constData()), 0) << Name;
        return Path;
    };
    auto Listing = [&] {
        return QDir(Dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    };
    QDir(Dir.path()).mkdir(QStringLiteral("docs"));
    const QString Real = Dir.filePath(QStringLiteral("docs/real.pim"));
    WriteAll(Real, "earlier");
    // This sets mode 0640, which the check below expects to survive the replacement.
    QFile::setPermissions(Real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // A relative link, a link to that link, and a link to a file not made yet.
    const QString Near = Link("near.pim", "docs/real.pim");
    const QString Chain = Link("chain.pim", "near.pim");
    const QString Dangling = Link("dangling.pim", "docs/made.pim");
    // The write follows chain to near and then to docs/real.pim, replacing that file while both
    // links stay links.
    WriteWholeFile(Chain, "new bytes");
    EXPECT_EQ(ReadAll(Real), QByteArray("new bytes"));
    struct stat Info {};
    ASSERT_EQ(::stat(QFile::encodeName(Real).constData(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0640u);
    EXPECT_TRUE(QFileInfo(Chain).isSymLink());
    EXPECT_TRUE(QFileInfo(Near).isSymLink());
    // A dangling link is followed too, creating docs/made.pim instead of replacing the link with a
    // file.
    WriteWholeFile(Dangling, "made");
    EXPECT_TRUE(QFileInfo(Dangling).isSymLink());
    EXPECT_EQ(ReadAll(Dir.filePath(QStringLiteral("docs/made.pim"))), QByteArray("made"));
    EXPECT_EQ(QDir(Dir.filePath(QStringLiteral("docs"))).entryList(QDir::Files, QDir::Name),
              QStringList({"made.pim", "real.pim"}));
    // A link to itself can never resolve, so following it reports too many levels of links.
    const QString Loop = Link("loop.pim", "loop.pim");
    try {
        WriteWholeFile(Loop, "never");
        ADD_FAILURE() << "a link to itself was written";
    } catch (const EFCreateError& E) {
        EXPECT_EQ(E.Message(),
                  QStringLiteral("Cannot create file \"%1\". Too many levels of symbolic links").arg(Loop));
    }
    // The failed write leaves nothing behind: the top folder still lists only the four links.
    EXPECT_EQ(Listing(), QStringList({"chain.pim", "dangling.pim", "loop.pim", "near.pim"}));

    // Names of up to 255 bytes, the longest a folder takes, in one-byte and two-byte characters:
    // the file written beside them has a name as long at most, cut between characters.
    QDir(Dir.path()).mkdir(QStringLiteral("long"));
    const QDir Long(Dir.filePath(QStringLiteral("long")));
    for (const QString& Name :
         {QString(251, u'a') + QStringLiteral(".pim"), QString(125, QChar(0xE9)) + QStringLiteral("x.pim")}) {
        ASSERT_EQ(QFile::encodeName(Name).size(), 255);
        const QString Path = Long.filePath(Name);
        {
            TWholeFileStream File(Path);
            File.WriteBuffer("long", 4);
            const QStringList Beside = Long.entryList(QDir::Files, QDir::Name);
            ASSERT_EQ(Beside.size(), 1);
            // The second file's name must also fit in 255 bytes, so it is shortened from the
            // target's name.
            EXPECT_LE(QFile::encodeName(Beside[0]).size(), 255);
            // A replacement character would mean a two-byte character had been split by the cut.
            EXPECT_FALSE(Beside[0].contains(QChar::ReplacementCharacter)) << Beside[0].toStdString();
            EXPECT_TRUE(Beside[0].startsWith(Name.left(100))) << Beside[0].toStdString();
            File.Commit();
        }
        EXPECT_EQ(ReadAll(Path), QByteArray("long"));
        EXPECT_EQ(Long.entryList(QDir::Files, QDir::Name), QStringList{Name});
        QFile::remove(Path);
    }
}
