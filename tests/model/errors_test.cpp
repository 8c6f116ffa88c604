/*
 * Checks the mappings behind I/O failures: a code becomes a message, an errno becomes a code, and
 * a message gains its closing full stop for display. The tests share no state and can run in any
 * order. One of them needs a temporary folder on disk, because ENOENT is told apart by looking at
 * the folder of the path.
 */
#include "model/errors.h"
#include "support/test_support.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orvanta {
namespace {

TEST(IOErrorMessage, TableAndFallback) {
    struct Case {
        int code;
        const char* message;
    };
    for (const Case c :
         {Case{2, "File not found"}, Case{3, "Invalid filename"}, Case{4, "Too many open files"},
          Case{5, "File access denied"}, Case{100, "Read beyond end of file"}, Case{101, "Disk full"},
          Case{106, "Invalid numeric input"}, Case{32, "I/O error 32"}, Case{183, "I/O error 183"},
          Case{1117, "I/O error 1117"}}) {
        EXPECT_EQ(ioErrorMessage(c.code), c.message);
        const IOError e(c.code);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_STREQ(e.what(), c.message);
    }
}

TEST(IOErrorCode, MappedFromErrnoNeverRaw) {
    struct Case {
        int err;
        int code;
    };
    // Several errno values share a code (EACCES, EPERM, EROFS and EISDIR all give 5), so the
    // mapping cannot be reversed. ENOENT is not in this list, as its code depends on the path.
    for (const Case c :
         {Case{ENOTDIR, 3}, Case{EMFILE, 4}, Case{ENFILE, 4}, Case{EACCES, 5}, Case{EPERM, 5}, Case{EROFS, 5},
          Case{EISDIR, 5}, Case{ENOSPC, 101}, Case{EDQUOT, 101}, Case{EEXIST, 183}, Case{ETXTBSY, 32},
          Case{EIO, 1117}, Case{ENAMETOOLONG, 206}, Case{ELOOP, 1921}, Case{EFBIG, 223}, Case{EINVAL, 31},
          Case{EBADF, 31}, Case{ENOMEM, 31}})
        EXPECT_EQ(ioCodeFromErrno(c.err), c.code) << "errno " << c.err;
}

TEST(IOErrorCode, MissingFileIsNotFoundButMissingFolderIsInvalidFilename) {
    test::TempDir dir;
    EXPECT_EQ(ioCodeFromErrno(ENOENT, dir / "ov.data"), 2);
    EXPECT_EQ(ioCodeFromErrno(ENOENT, dir / "gone/ov.data"), 3);
    // Here the parent exists but is a plain file, so testing for mere existence is not enough. The
    // result is 3, as for ENOTDIR.
    test::writeFile(dir / "file", "x");
    EXPECT_EQ(ioCodeFromErrno(ENOENT, dir / "file/ov.data"), 3);
}

// Only the last character decides, by its value against '.' (46): blank 32, '!' 33 and ')' 41 lie
// below and add nothing.
TEST(ErrorBoxText, FullStopAppendedOnlyAfterCharactersAboveTheFullStop) {
    EXPECT_EQ(withFullStop("Invalid numeric input"), "Invalid numeric input.");
    EXPECT_EQ(withFullStop("'1.5' is not a valid integer value"), "'1.5' is not a valid integer value.");
    EXPECT_EQ(withFullStop("I/O error 183"), "I/O error 183.");
    EXPECT_EQ(withFullStop("Done."), "Done.");
    EXPECT_EQ(withFullStop("Trailing blank "), "Trailing blank ");
    EXPECT_EQ(withFullStop("(bracket)"), "(bracket)");
    EXPECT_EQ(withFullStop("Wow!"), "Wow!");
    EXPECT_EQ(withFullStop("a-"), "a-");  // '-' is 45
    EXPECT_EQ(withFullStop("a/"), "a/."); // '/' is 47
    EXPECT_EQ(withFullStop(""), "");
}

} // namespace
} // namespace orvanta
