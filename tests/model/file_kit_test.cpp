// The small file pieces the model and the shell share: path parts, the program's folders, the closing
// descriptor, and reading to the end of a file.

#include "model/file_kit.h"
#include "support/test_support.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvanta {
namespace {

TEST(PathParts, FolderAndNameOfEveryShapeOfPath) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    for (const Case c : {
             Case{"/home/u/ov.data", "/home/u", "ov.data"},
             Case{"/ov.data", "/", "ov.data"},
             Case{"/", "/", ""},
             Case{"//x", "/", "x"}, // the last slash counts, not the first
             Case{"ov.data", ".", "ov.data"},
             Case{"a/b", "a", "b"},
             Case{"a/b/", "a/b", ""}, // a trailing slash names nothing inside "a/b"
             Case{"", ".", ""},
         }) {
        EXPECT_EQ(folderOfPath(c.path), c.folder) << c.path;
        EXPECT_EQ(fileNameOf(c.path), c.name) << c.path;
    }
}

TEST(MakeFolder, OnlyTheOwnerMayEnterTheNewFolder) {
    test::TempDir dir;
    const mode_t saved = ::umask(022);
    const bool made = makeFolder(dir / "new");
    ::umask(saved);
    ASSERT_TRUE(made);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(MakeFolder, NameInUseFailsWithEexistAndIsLeftAlone) {
    test::TempDir dir;
    test::writeFile(dir / "taken", "kept");
    errno = 0;
    EXPECT_FALSE(makeFolder(dir / "taken"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(test::readFile(dir / "taken"), "kept");
}

TEST(FileDescriptor, ClosesItsDescriptorAtTheEndOfItsScope) {
    int fd = -1;
    {
        const FileDescriptor file(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        fd = file.get();
        ASSERT_GE(fd, 0);
        EXPECT_NE(::fcntl(fd, F_GETFD), -1);
    }
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

// What openForReading and readToEnd make of each kind of file: the bytes handed on (in pieces that
// join up to the whole file) and the errno of the failure.
TEST(ReadingAFile, WholeContentOrTheErrnoOfTheFailure) {
    const std::string big = [] {
        std::string bytes;
        for (int i = 0; bytes.size() < 300 * 1024; ++i) bytes += "line " + std::to_string(i) + "\r\n";
        return bytes;
    }();
    struct Case {
        const char* name;
        std::string content;  // the file's bytes
        bool folder = false;  // a folder of that name instead of a file
        bool missing = false; // nothing of that name
        int openErrno = 0;    // errno of openForReading
        int readErrno = 0;    // result of readToEnd
    };
    for (const Case& c : {
             Case{"empty", ""}, Case{"one piece", "Report\r\n36000 100 3\r\n"}, Case{"many pieces", big},
             Case{"missing", "", false, true, ENOENT},
             Case{"folder", "", true, false, 0, EISDIR}, // opens, but cannot be read
         }) {
        test::TempDir dir;
        const std::string path = dir / "file";
        if (c.folder)
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        else if (!c.missing)
            test::writeFile(path, c.content);

        struct stat st {};
        errno = 0;
        const FileDescriptor file = openForReading(path, &st);
        if (c.openErrno != 0) {
            EXPECT_LT(file.get(), 0) << c.name;
            EXPECT_EQ(errno, c.openErrno) << c.name;
            continue;
        }
        ASSERT_GE(file.get(), 0) << c.name;
        EXPECT_EQ(S_ISDIR(st.st_mode), c.folder) << c.name; // the status comes with the descriptor
        if (!c.folder) {
            EXPECT_EQ(st.st_size, static_cast<off_t>(c.content.size())) << c.name;
        }

        std::string read;
        std::size_t pieces = 0;
        const int err = readToEnd(file.get(), [&](std::string_view piece) {
            EXPECT_FALSE(piece.empty()) << c.name;
            read.append(piece);
            ++pieces;
        });
        EXPECT_EQ(err, c.readErrno) << c.name;
        EXPECT_EQ(read, c.folder ? "" : c.content) << c.name;
        if (c.content.empty()) {
            EXPECT_EQ(pieces, 0u) << c.name; // nothing to hand on
        }
    }
}

TEST(ReadingAFile, ReadsOnFromWhereTheDescriptorStands) {
    test::TempDir dir;
    test::writeFile(dir / "file", "Report\r\n36000 100 3\r\n");
    const FileDescriptor file = openForReading(dir / "file");
    ASSERT_GE(file.get(), 0);
    char head[8];
    ASSERT_EQ(readSome(file.get(), head, sizeof head), 8);
    EXPECT_EQ(std::string(head, 8), "Report\r\n");
    std::string rest;
    EXPECT_EQ(readToEnd(file.get(), [&](std::string_view piece) { rest.append(piece); }), 0);
    EXPECT_EQ(rest, "36000 100 3\r\n");
    EXPECT_EQ(readSome(file.get(), head, sizeof head), 0); // at the end
}

} // namespace
} // namespace orvanta
