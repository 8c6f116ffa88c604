// The journal files on disk: appending to this machine's, reading every machine's, and lines that are
// skipped without stopping the reading or changing the file.

#include "model/errors.h"
#include "model/journal_file.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

constexpr std::int64_t dec16 = 1797411600; // 2026-12-16T09:00:00Z

// Builds the record of a finished session, written at the very second it ended, with both moments
// at offset 0. A start of dec16 and 60 seconds give an end and a writing time of dec16 + 60.
JournalRecord ended(const std::string& name, std::int64_t start, std::int32_t seconds,
                    const std::string& title) {
    return {start + seconds, RecordKind::End, name, {start, 0}, Instant{start + seconds, 0},
            seconds,         std::nullopt,    title};
}

TEST(JournalFile, MachineNamesMakePlainFileNames) {
    const std::string name = machineName();
    ASSERT_FALSE(name.empty());
    // The name becomes part of a file name, so a slash or a blank in it must not get through.
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-"),
              std::string::npos);
    EXPECT_EQ(journalFileName("desk"), "journal-desk.tsv");
}

TEST(JournalFile, AppendsUnderAHeaderAndReadsBack) {
    test::TempDir dir;
    JournalFile journal(dir.path(), "desk");
    const JournalRecord a = ended("000000000000000a", dec16, 60, "A\tB");
    const JournalRecord b = ended("000000000000000b", dec16 + 100, 30, "\xe9t\xe9");
    journal.append(a);
    journal.append(b);
    // The header is expected once: the second append finds a file that has it and adds only its
    // line.
    EXPECT_EQ(test::readFile(journal.path()), std::string(journalHeader) + formatRecord(a) + formatRecord(b));
    struct stat st {};
    ASSERT_EQ(::stat(journal.path().c_str(), &st), 0);
    // The mask drops the file type bits that stat also reports, leaving the permissions: only the
    // owner may read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const JournalReading reading = journal.readRecent();
    EXPECT_EQ(reading.sessions, replay({a, b}));
    EXPECT_EQ(reading.sessions[0].title, "A\tB");
    EXPECT_TRUE(reading.skipped.empty());
}

TEST(JournalFile, TitleOfAMegabyteSpansManyReadsAndComesBackWhole) {
    test::TempDir dir;
    JournalFile journal(dir.path(), "desk");
    std::string title(1 << 20, 'x');
    // The TAB and the line feed are escaped on disk, so the line is two bytes longer than its
    // plain text and the title must still come back with its original bytes.
    title[12345] = '\t';
    title[70000] = '\n';
    const JournalRecord a = ended("000000000000000a", dec16, 60, title);
    const JournalRecord b = ended("000000000000000b", dec16 + 100, 30, "B");
    journal.append(std::vector<JournalRecord>{a, b});
    // Reads the whole file, because readRecent looks no further back than the last recentBytes
    // bytes.
    const JournalReading reading = journal.readAll();
    ASSERT_EQ(reading.sessions.size(), 2u);
    EXPECT_EQ(reading.sessions[0].title, title);
    EXPECT_EQ(reading.sessions[1].title, "B");
    EXPECT_TRUE(reading.skipped.empty());
}

TEST(JournalFile, LineThatACrashCutShortStaysOneDamagedLine) {
    test::TempDir dir;
    JournalFile journal(dir.path(), "desk");
    const JournalRecord a = ended("000000000000000a", dec16, 60, "A");
    // Forty bytes end inside the session name: 20 for the time, a TAB, 3 for the kind, another
    // TAB, and 15 of the name's 16 digits.
    const std::string cut = formatRecord(a).substr(0, 40);
    test::writeFile(journal.path(), std::string(journalHeader) + cut);
    journal.append(a);
    // The append has to end the unfinished line first. Without that line feed the new record would
    // run on from the fragment, and both would be lost as one damaged line.
    EXPECT_EQ(test::readFile(journal.path()), std::string(journalHeader) + cut + "\n" + formatRecord(a));
    const JournalReading reading = journal.readRecent();
    EXPECT_EQ(reading.sessions, replay({a}));
    EXPECT_EQ(reading.skipped, std::vector<std::string>{"journal-desk.tsv line 2"});
}

TEST(JournalFile, EveryMachinesFileIsReadAndDamagedLinesAreSkippedAndNamed) {
    test::TempDir dir;
    // The notes are copied in as well to show that a file without a journal's name adds neither
    // sessions nor skipped lines.
    for (const char* name : {"journal-laptop.tsv", "journal-desk.tsv", "notes.txt"})
        test::writeFile(dir / name, test::fixture(std::string("journals/") + name));
    const std::string laptopBefore = test::readFile(dir / "journal-laptop.tsv");
    JournalFile journal(dir.path(), "desk");

    const JournalReading all = journal.readAll();
    // The desk's lines come first although the laptop's file was written first, so this order must
    // not depend on when the files were made.
    EXPECT_EQ(all.skipped, (std::vector<std::string>{"journal-desk.tsv line 4", "journal-laptop.tsv line 4",
                                                     "journal-laptop.tsv line 8"}));
    const std::vector<Session>& sessions = all.sessions;
    ASSERT_EQ(sessions.size(), 4u);
    EXPECT_EQ(sessions[0].seconds, 3600);
    EXPECT_EQ(sessions[1].title, "Report") << "a line saved again with CR LF ends still reads";
    EXPECT_EQ(sessions[1].seconds, 2400) << "mended on the other machine";
    EXPECT_EQ(sessions[2].title, "Client\tsupport");
    EXPECT_FALSE(sessions[2].end) << "its end was cut short";
    EXPECT_EQ(sessions[3].seconds, 2700);

    // Only the desk's own journal is read here, so the sessions that just the laptop's file holds
    // are missing.
    EXPECT_EQ(journal.readRecent().sessions.size(), 2u);
    EXPECT_EQ(test::readFile(dir / "journal-laptop.tsv"), laptopBefore) << "reading never rewrites";
}

TEST(JournalFile, StartUpReadsOnlyTheEndOfThisMachinesJournal) {
    test::TempDir dir;
    JournalFile journal(dir.path(), "desk");
    std::string text = std::string(journalHeader) + "damaged\n";
    int sessions = 0;
    while (text.size() < 2 * JournalFile::recentBytes) {
        text += formatRecord(ended(newSessionName(), dec16 + sessions * 100, 60, "A"));
        ++sessions;
    }
    // Starts later than all the sessions before it and has no end, so it must come back as the
    // last one, still running.
    const JournalRecord open{dec16 + sessions * 100,
                             RecordKind::Start,
                             "00000000000000ff",
                             {dec16 + sessions * 100, 0},
                             std::nullopt,
                             0,
                             7,
                             "B"};
    test::writeFile(journal.path(), text + formatRecord(open));

    const JournalReading recent = journal.readRecent();
    EXPECT_TRUE(recent.skipped.empty())
        << "the damaged line at the beginning is not read, nor is a cut first line";
    ASSERT_FALSE(recent.sessions.empty());
    // The records are equally long, so about half of them fit in the last recentBytes bytes. The 2
    // allows for rounding and for the open session.
    EXPECT_LT(recent.sessions.size(), static_cast<std::size_t>(sessions) / 2 + 2);
    EXPECT_EQ(recent.sessions.back(), replay({open}).back());
    EXPECT_EQ(journal.readAll().sessions.size(), static_cast<std::size_t>(sessions) + 1);
    EXPECT_EQ(journal.readAll().skipped, std::vector<std::string>{"journal-desk.tsv line 2"});
}

TEST(JournalFile, StartUpReadsALineThatBeginsExactlyWhereItsReadingBegins) {
    test::TempDir dir;
    JournalFile journal(dir.path(), "desk");
    const JournalRecord open{dec16, RecordKind::Start, "00000000000000ff", {dec16, 0}, std::nullopt, 0, 7,
                             "B"};
    std::string window = formatRecord(open);
    // Pads with one line of x so that the window is exactly recentBytes long: the record, the
    // filling, and one byte for the line feed. Reading then begins on the record's first byte, and
    // dropping the first line unconditionally would lose it.
    window += std::string(static_cast<std::size_t>(JournalFile::recentBytes) - window.size() - 1, 'x') + "\n";
    // Makes the file longer than the window. These sessions lie outside it, which is why a single
    // session is expected below.
    std::string before = std::string(journalHeader);
    while (before.size() < 1000) before += formatRecord(ended(newSessionName(), dec16 - 100000, 60, "A"));
    test::writeFile(journal.path(), before + window);
    const JournalReading recent = journal.readRecent();
    ASSERT_EQ(recent.sessions.size(), 1u);
    EXPECT_EQ(recent.sessions[0].name, "00000000000000ff");
}

TEST(JournalFile, WhatIsNotAFileIsNeverWrittenOrRead) {
    test::TempDir dir;
    JournalFile journal(dir.path(), "desk");
    // A folder now has the journal's name. Appending must throw, and reading must report the path
    // as unreadable and not as a damaged line.
    std::filesystem::create_directory(journal.path());
    EXPECT_THROW(journal.append(ended("000000000000000a", dec16, 1, "A")), IOError);
    EXPECT_TRUE(journal.readAll().skipped.empty());
    EXPECT_EQ(journal.readAll().unreadable,
              std::vector<std::string>{journal.path() + " cannot be read: File access denied"});
    std::filesystem::remove(journal.path());

    // A link in the data folder is not followed: another file is never appended to.
    test::writeFile(dir / "elsewhere", "x");
    // The target exists and could be written, so only a refusal to follow the link keeps its text
    // unchanged.
    std::filesystem::create_symlink(dir / "elsewhere", journal.path());
    try {
        journal.append(ended("000000000000000a", dec16, 1, "A"));
        ADD_FAILURE() << "appended through a link";
    } catch (const IOError& e) {
        EXPECT_EQ(e.code(), ioc::AccessDenied);
    }
    EXPECT_EQ(test::readFile(dir / "elsewhere"), "x");
}

// A file that cannot be read is named apart from the damaged lines, and the others are read all the same;
// a file that is gone (a link to nothing, a file renamed meanwhile) is none.
TEST(JournalFile, FilesThatCannotBeReadAreNamed) {
    test::TempDir dir;
    const std::string folder = dir / "data";
    // The steps run without privileges because root passes the permission checks that the modes
    // below rely on. Each failing step returns its own number, so the result compared at the end
    // tells which one it was.
    const int rc = test::runUnprivileged([&] {
        if (::mkdir(folder.c_str(), 0700) != 0) return 10;
        test::writeFile(folder + "/journal-desk.tsv", test::fixture("journals/journal-desk.tsv"));
        test::writeFile(folder + "/journal-laptop.tsv", test::fixture("journals/journal-laptop.tsv"));
        // Write permission alone: the file is listed with the others but cannot be opened for
        // reading.
        if (::chmod((folder + "/journal-laptop.tsv").c_str(), 0200) != 0) return 11;
        if (::mkdir((folder + "/journal-folder.tsv").c_str(), 0700) != 0) return 12;
        // Opening a pipe for reading normally waits for a writer, so the reader must turn it down
        // without getting stuck.
        if (::mkfifo((folder + "/journal-pipe.tsv").c_str(), 0600) != 0) return 13;
        if (::symlink("nowhere", (folder + "/journal-gone.tsv").c_str()) != 0) return 14;
        const JournalFile journal(folder, "desk");
        const JournalReading reading = journal.readAll();
        const std::vector<std::string> unreadable = {
            folder + "/journal-folder.tsv cannot be read: File access denied",
            folder + "/journal-laptop.tsv cannot be read: File access denied",
            folder + "/journal-pipe.tsv cannot be read: File access denied",
        };
        // The dangling link journal-gone.tsv is left out on purpose, and the remaining names are
        // expected in sorted order.
        if (reading.unreadable != unreadable) return 15;
        if (reading.skipped != std::vector<std::string>{"journal-desk.tsv line 4"}) return 16;
        if (reading.sessions.size() != 2) return 17; // the desk's
        // A folder that cannot be listed hides every journal in it.
        if (::chmod(folder.c_str(), 0300) != 0) return 18;
        // Mode 0300 still lets files be opened by name but forbids listing, so the folder itself
        // is reported in place of its files.
        if (journal.readAll().unreadable !=
            std::vector<std::string>{folder + " cannot be read: File access denied"})
            return 19;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST(JournalFile, MissingFolderOrFileReadsAsEmpty) {
    test::TempDir dir;
    JournalFile journal(dir / "gone", "desk");
    const JournalReading reading = journal.readAll();
    EXPECT_TRUE(reading.sessions.empty());
    EXPECT_TRUE(reading.skipped.empty());
    EXPECT_TRUE(reading.unreadable.empty());
    EXPECT_TRUE(journal.readRecent().skipped.empty());
    EXPECT_TRUE(journal.readRecent().unreadable.empty());
    // Reading takes a missing folder as empty, but appending does not create it and throws.
    EXPECT_THROW(journal.append(ended("000000000000000a", dec16, 1, "A")), IOError);
}

} // namespace
} // namespace orvanta
