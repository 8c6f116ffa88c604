// The settings values and the settings file.

#include "model/errors.h"
#include "model/settings.h"
#include "support/test_support.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

void PrintTo(const StoredSettings& s, std::ostream* os) {
    *os << "{Key " << s.settings.hotkeyKey << ", Shifts " << s.settings.hotkeyShifts << ", Enable "
        << s.settings.hotkeyEnable << ", Display " << s.settings.displayFormOnLoad << ", Idle "
        << s.settings.idleEnable << " " << s.settings.idleMinutes << ", Top " << s.top << ", Left " << s.left
        << ", selected " << s.selected << "}";
}

namespace {

using test::fixture;
using test::readFile;
using test::writeFile;

constexpr const char* newFile = "[Hotkey]\r\nKey=84\r\nShifts=5\r\nEnable=1\r\n"
                                "[Main]\r\nDisplayFormOnLoad=1\r\nTop=20\r\nLeft=20\r\nselected=-1\r\n";

TEST(SettingsValues, DefaultsOfAMissingFile) {
    test::TempDir dir;
    const StoredSettings s = loadSettingsFile(dir / "ovconf");
    EXPECT_EQ(s, (StoredSettings{{84, 5, true, true, true, 15}, 20, 20, -1}));
    EXPECT_TRUE(test::listFolder(dir.path()).empty());
}

TEST(SettingsValues, Fixtures) {
    EXPECT_EQ(readSettings(Profile(fixture("ovconf_commented"))),
              (StoredSettings{{84, 5, true, false, true, 15}, -2000, 300, 2}));
    // quotes stripped, hexadecimal, a word or a bad number read as the default, the first [hotkey] only
    EXPECT_EQ(readSettings(Profile(fixture("ovconf_lowercase_lf"))),
              (StoredSettings{{112, 13, true, true, true, 15}, 16, 20, -1}));
}

TEST(SettingsValues, IntegerAndBooleanRules) {
    struct Case {
        const char* line; // in [Hotkey]
        std::int32_t key;
        bool enable;
    };
    for (const Case c : {
             Case{"Key=0x70", 112, true},      Case{"Key=$70", 112, true},      Case{"Key=X70", 112, true},
             Case{"Key=0x", 84, true},         Case{"Key=12abc", 84, true},     Case{"Key=", 84, true},
             Case{"Key=\"  65\"", 65, true},   Case{"Key=\"65 \"", 84, true},   Case{"Key=-0", 0, true},
             Case{"Key=2147483648", 84, true}, Case{"Key=$FFFFFFFF", -1, true}, Case{"Enable=0", 84, false},
             Case{"Enable=5", 84, true},       Case{"Enable=-1", 84, true},     Case{"Enable=true", 84, true},
             Case{"Enable=false", 84, true},   Case{"Enable=", 84, true},       Case{"Enable=0x0", 84, false},
             Case{"Enable= 0 ", 84, false},    Case{"Enable=\"0\"", 84, false},
         }) {
        const StoredSettings s = readSettings(Profile(std::string("[Hotkey]\r\n") + c.line + "\r\n"));
        EXPECT_EQ(s.settings.hotkeyKey, c.key) << c.line;
        EXPECT_EQ(s.settings.hotkeyEnable, c.enable) << c.line;
    }
    // Bits and values are kept as read: no range test.
    const StoredSettings s =
        readSettings(Profile("[Hotkey]\r\nShifts=8\r\nKey=32\r\n[Main]\r\nselected=99\r\n"));
    EXPECT_EQ(s.settings.hotkeyShifts, 8);
    EXPECT_EQ(s.settings.hotkeyKey, 32);
    EXPECT_EQ(s.selected, 99);
}

TEST(SettingsValues, MergedPerKeyWithWhatAnotherMachineWrote) {
    StoredSettings loaded;
    StoredSettings current = loaded;
    current.left = 300;                // this run moved the window
    current.settings.idleMinutes = 30; // and changed a setting
    StoredSettings disk = loaded;
    disk.top = 400;                 // the other machine moved its window up
    disk.settings.idleMinutes = 45; // and changed the same setting: this run's change wins
    disk.settings.hotkeyKey = 0x41;
    StoredSettings expected = disk;
    expected.left = 300;
    expected.settings.idleMinutes = 30;
    EXPECT_EQ(mergeSettings(disk, loaded, current), expected);
    EXPECT_EQ(mergeSettings(disk, loaded, loaded), disk); // nothing changed here: the file stays
}

TEST(SettingsFile, AFileThatWouldNotChangeIsNotWritten) {
    test::TempDir dir;
    const std::string path = dir / "ovconf";
    saveSettingsFile(path, StoredSettings{});
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    saveSettingsFile(path, StoredSettings{});
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // not replaced
    StoredSettings moved;
    moved.top = 99;
    saveSettingsFile(path, moved);
    EXPECT_EQ(loadSettingsFile(path), moved);
}

TEST(SettingsFile, FirstSaveCreatesTheFileInOrder) {
    test::TempDir dir;
    saveSettingsFile(dir / "ovconf", StoredSettings{});
    EXPECT_EQ(readFile(dir / "ovconf"), newFile);
    const StoredSettings other{{0x7B, 8, false, false, true, 15}, -2000, 1280, 3};
    saveSettingsFile(dir / "ovconf", other);
    EXPECT_EQ(loadSettingsFile(dir / "ovconf"), other);
    EXPECT_EQ(readFile(dir / "ovconf"),
              "[Hotkey]\r\nKey=123\r\nShifts=8\r\nEnable=0\r\n"
              "[Main]\r\nDisplayFormOnLoad=0\r\nTop=-2000\r\nLeft=1280\r\nselected=3\r\n");
}

TEST(SettingsFile, CommentsAndUnknownKeysKeptByteForByte) {
    test::TempDir dir;
    writeFile(dir / "ovconf", fixture("ovconf_commented"));
    saveSettingsFile(dir / "ovconf", StoredSettings{{112, 3, false, true, true, 15}, 40, 50, -1});
    EXPECT_EQ(readFile(dir / "ovconf"),
              "; Orvanta settings, edited by hand\r\n[Hotkey]\r\nKey=112\r\n"
              "# not a comment in this format\r\nColour=blue\r\nShifts=3\r\nEnable=0\r\n\r\n"
              "[Main]\r\nDisplayFormOnLoad=1\r\n; window position\r\nTop=40\r\nLeft=50\r\n"
              "selected=-1\r\nExtra=kept\r\n\r\n[Other]\r\nname=\"quoted value\"\r\n");
}

TEST(SettingsFile, WrittenIntoTheFileAsItIsOnDisk) {
    test::TempDir dir;
    writeFile(dir / "ovconf", fixture("ovconf_main_only_no_eol"));
    saveSettingsFile(dir / "ovconf", StoredSettings{});
    EXPECT_EQ(readFile(dir / "ovconf"),
              "[Main]\r\nTop=20\r\nLeft=20\r\nDisplayFormOnLoad=1\r\nselected=-1\r\n"
              "[Hotkey]\r\nKey=84\r\nShifts=5\r\nEnable=1\r\n");
    writeFile(dir / "ovconf", fixture("ovconf_lowercase_lf"));
    saveSettingsFile(dir / "ovconf", StoredSettings{});
    EXPECT_EQ(readFile(dir / "ovconf"),
              "[hotkey]\nKey=84\r\nShifts=5\r\nEnable=1\r\n[HOTKEY]\nKey=65\n"
              "[main]\nTOP=20\r\nleft=20\r\nSelected=-1\r\nDisplayFormOnLoad=1\r\n");
}

TEST(SettingsValues, IdleRules) {
    struct Case {
        const char* text;
        bool enable;
        std::int32_t minutes;
    };
    for (const Case c : {
             Case{"", true, 15},
             Case{"[Idle]\r\n", true, 15},
             Case{"[Idle]\r\nEnable=0\r\n", false, 15},
             Case{"[Idle]\r\nEnable=1\r\nMinutes=30\r\n", true, 30},
             Case{"[idle]\nenable=0\nMINUTES=45\n", false, 45},
             Case{"[Idle]\r\nEnable=5\r\n", true, 15},
             Case{"[Idle]\r\nEnable=off\r\n", true, 15},
             Case{"[Idle]\r\nEnable=\r\n", true, 15},
             Case{"[Idle]\r\nMinutes=1\r\n", true, 1},
             Case{"[Idle]\r\nMinutes=240\r\n", true, 240},
             Case{"[Idle]\r\nMinutes=0\r\n", true, 1},
             Case{"[Idle]\r\nMinutes=-5\r\n", true, 1},
             Case{"[Idle]\r\nMinutes=241\r\n", true, 240},
             Case{"[Idle]\r\nMinutes=2147483647\r\n", true, 240},
             Case{"[Idle]\r\nMinutes=-2147483648\r\n", true, 1},
             Case{"[Idle]\r\nMinutes=2147483648\r\n", true, 15},
             Case{"[Idle]\r\nMinutes=0x1E\r\n", true, 30},
             Case{"[Idle]\r\nMinutes= \"20\" \r\n", true, 20},
             Case{"[Idle]\r\nMinutes=ten\r\n", true, 15},
             Case{"[Idle]\r\nMinutes=10m\r\n", true, 15},
             Case{"[Idle]\r\nMinutes=\r\n", true, 15},
             // The keys of other sections are not the idle ones, nor the other way round.
             Case{"[Hotkey]\r\nEnable=0\r\n[Main]\r\nMinutes=30\r\n", true, 15},
             Case{"[Idle]\r\nEnable=0\r\nMinutes=30\r\nKey=65\r\n", false, 30},
         }) {
        const StoredSettings s = readSettings(Profile(c.text));
        EXPECT_EQ(s.settings.idleEnable, c.enable) << c.text;
        EXPECT_EQ(s.settings.idleMinutes, c.minutes) << c.text;
        EXPECT_EQ(s.settings.hotkeyEnable, std::string(c.text).find("[Hotkey]") == std::string::npos)
            << c.text;
        EXPECT_EQ(s.settings.hotkeyKey, 84) << c.text;
    }
}

TEST(SettingsFile, IdleKeysOnlyOnceTheyDifferFromTheDefaults) {
    const std::string idleDefaults = "[Idle]\r\nEnable=1\r\nMinutes=15\r\n";
    struct Case {
        bool enable;
        std::int32_t minutes;
        std::string idle; // the file's end after [Main]
    };
    for (const Case& c : {
             Case{true, 15, ""},
             Case{false, 15, "[Idle]\r\nEnable=0\r\nMinutes=15\r\n"},
             Case{true, 30, "[Idle]\r\nEnable=1\r\nMinutes=30\r\n"},
             Case{true, 1, "[Idle]\r\nEnable=1\r\nMinutes=1\r\n"},
             Case{false, 240, "[Idle]\r\nEnable=0\r\nMinutes=240\r\n"},
         }) {
        StoredSettings values;
        values.settings.idleEnable = c.enable;
        values.settings.idleMinutes = c.minutes;
        // A new file, and the file of a user who has never seen the idle settings.
        for (const char* before : {"", newFile}) {
            test::TempDir dir;
            if (*before) writeFile(dir / "ovconf", before);
            saveSettingsFile(dir / "ovconf", values);
            EXPECT_EQ(readFile(dir / "ovconf"), newFile + c.idle) << c.enable << " " << c.minutes;
            EXPECT_EQ(loadSettingsFile(dir / "ovconf"), values) << c.enable << " " << c.minutes;
        }
    }
    // Once written, the keys stay, also when the values are the defaults again.
    test::TempDir dir;
    StoredSettings changed;
    changed.settings.idleMinutes = 20;
    saveSettingsFile(dir / "ovconf", changed);
    saveSettingsFile(dir / "ovconf", StoredSettings{});
    EXPECT_EQ(readFile(dir / "ovconf"), newFile + idleDefaults);
}

TEST(SettingsFile, ExistingIdleKeysAreUpdatedInPlace) {
    struct Case {
        const char* what;
        const char* before;
        const char* after; // with the defaults saved
    };
    for (const Case c : {
             Case{"one key of the two: both are written",
                  "[Idle]\r\nMinutes=15\r\n[Hotkey]\r\nKey=84\r\nShifts=5\r\nEnable=1\r\n"
                  "[Main]\r\nDisplayFormOnLoad=1\r\nTop=20\r\nLeft=20\r\nselected=-1\r\n",
                  "[Idle]\r\nMinutes=15\r\nEnable=1\r\n[Hotkey]\r\nKey=84\r\nShifts=5\r\nEnable=1\r\n"
                  "[Main]\r\nDisplayFormOnLoad=1\r\nTop=20\r\nLeft=20\r\nselected=-1\r\n"},
             Case{"the other key of the two", "[Idle]\r\nEnable=1\r\n",
                  "[Idle]\r\nEnable=1\r\nMinutes=15\r\n[Hotkey]\r\nKey=84\r\nShifts=5\r\nEnable=1\r\n"
                  "[Main]\r\nDisplayFormOnLoad=1\r\nTop=20\r\nLeft=20\r\nselected=-1\r\n"},
             Case{"comments and unknown keys stay",
                  "; by hand\r\n[idle]\r\n; how long away\r\nminutes = 90\r\nSound=beep\r\n\r\n"
                  "ENABLE=0\r\n\r\n[Other]\r\nMinutes=7\r\n",
                  "; by hand\r\n[idle]\r\n; how long away\r\nminutes=15\r\nSound=beep\r\n\r\n"
                  "ENABLE=1\r\n\r\n[Other]\r\nMinutes=7\r\n"
                  "[Hotkey]\r\nKey=84\r\nShifts=5\r\nEnable=1\r\n"
                  "[Main]\r\nDisplayFormOnLoad=1\r\nTop=20\r\nLeft=20\r\nselected=-1\r\n"},
             Case{"a section without the keys is not written to", "[Idle]\r\nSound=beep\r\n",
                  "[Idle]\r\nSound=beep\r\n[Hotkey]\r\nKey=84\r\nShifts=5\r\nEnable=1\r\n"
                  "[Main]\r\nDisplayFormOnLoad=1\r\nTop=20\r\nLeft=20\r\nselected=-1\r\n"},
             Case{"keys of that name elsewhere are not the idle ones",
                  "[Other]\r\nEnable=0\r\nMinutes=30\r\n",
                  "[Other]\r\nEnable=0\r\nMinutes=30\r\n[Hotkey]\r\nKey=84\r\nShifts=5\r\nEnable=1\r\n"
                  "[Main]\r\nDisplayFormOnLoad=1\r\nTop=20\r\nLeft=20\r\nselected=-1\r\n"},
         }) {
        test::TempDir dir;
        writeFile(dir / "ovconf", c.before);
        saveSettingsFile(dir / "ovconf", StoredSettings{});
        EXPECT_EQ(readFile(dir / "ovconf"), c.after) << c.what;
    }
}

// The message of a failed save, and the file left as it was.
void expectUnableToWrite(const std::string& path, const std::string& before, const WriteFn& write = {}) {
    try {
        saveSettingsFile(path, StoredSettings{{65, 2, true, false}, 1, 2, 3}, write);
        ADD_FAILURE() << "no error";
    } catch (const SettingsWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    EXPECT_EQ(readFile(path), before);
}

TEST(SettingsFile, FailedSavesLeaveTheFileWhole) {
    test::TempDir dir;
    const std::string path = dir / "ovconf";
    writeFile(path, fixture("ovconf_commented"));
    ::chmod(path.c_str(), 0444);
    expectUnableToWrite(path, fixture("ovconf_commented"));
    ::chmod(path.c_str(), 0644);
    for (const std::size_t limit : {0, 1, 40}) {
        test::FullDisk disk{.full = true, .rooms = {limit}};
        expectUnableToWrite(path, fixture("ovconf_commented"), disk.writer());
    }
    EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{"ovconf"});
}

TEST(SettingsFile, MissingFolderOrFolderOfThatName) {
    test::TempDir dir;
    EXPECT_THROW(saveSettingsFile(dir / "gone/ovconf", StoredSettings{}), SettingsWriteError);
    ASSERT_EQ(::mkdir((dir / "ovconf").c_str(), 0700), 0);
    EXPECT_THROW(saveSettingsFile(dir / "ovconf", StoredSettings{}), SettingsWriteError);
    EXPECT_EQ(loadSettingsFile(dir / "ovconf"), StoredSettings{});
}

TEST(SettingsFile, UnreadableFileIsNotReplaced) {
    test::TempDir dir;
    const std::string folder = dir / "data";
    const int rc = test::runUnprivileged([&] {
        if (::mkdir(folder.c_str(), 0700) != 0) return 10;
        writeFile(folder + "/ovconf", "[Main]\r\nTop=5\r\n");
        ::chmod((folder + "/ovconf").c_str(), 0200);
        if (loadSettingsFile(folder + "/ovconf") != StoredSettings{}) return 11;
        try {
            saveSettingsFile(folder + "/ovconf", StoredSettings{});
            return 12;
        } catch (const SettingsWriteError&) {
        }
        ::chmod((folder + "/ovconf").c_str(), 0600);
        return readFile(folder + "/ovconf") == "[Main]\r\nTop=5\r\n" ? 0 : 13;
    });
    EXPECT_EQ(rc, 0);
}

TEST(SettingsFile, FifoNeitherBlocksNorIsReplaced) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "ovconf").c_str(), 0600), 0);
    EXPECT_EQ(loadSettingsFile(dir / "ovconf"), StoredSettings{});
    EXPECT_THROW(saveSettingsFile(dir / "ovconf", StoredSettings{}), SettingsWriteError);
}

TEST(KeyList, IndexAndKeyAtTheEdges) {
    struct Case {
        std::int32_t code, index;
    };
    for (const Case c :
         {Case{0x2F, -1}, Case{0x30, 0}, Case{0x39, 9}, Case{0x3A, -1}, Case{0x40, -1}, Case{0x41, 10},
          Case{0x54, 29}, Case{0x5A, 35}, Case{0x5B, -1}, Case{0x6F, -1}, Case{0x70, 36}, Case{0x7B, 47},
          Case{0x7C, -1}, Case{0, -1}, Case{-1, -1}, Case{0x20, -1}})
        EXPECT_EQ(keyToIndex(c.code), c.index) << c.code;
    struct Back {
        std::int32_t index, code;
    };
    for (const Back b : {Back{-1, 0}, Back{0, 0x30}, Back{9, 0x39}, Back{10, 0x41}, Back{35, 0x5A},
                         Back{36, 0x70}, Back{47, 0x7B}, Back{48, 0}, Back{INT32_MIN, 0}})
        EXPECT_EQ(indexToKey(b.index), b.code) << b.index;
    for (std::int32_t i = 0; i < 48; ++i) EXPECT_EQ(keyToIndex(indexToKey(i)), i);
}

} // namespace
} // namespace orvanta
