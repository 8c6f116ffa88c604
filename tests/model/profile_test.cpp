// The initialization-file rules, on text in memory.

#include "model/profile.h"

#include <gtest/gtest.h>
#include <optional>

namespace orvanta {
namespace {

// Runs Profile over two tables of texts held in memory. A read case parses a text and looks up one
// key; a write case applies its writes in turn to one Profile and compares the entire resulting
// text, line ends included, so a change to any line that was not written fails too. Each row
// builds its own Profile from its own text, so rows share no state and their order does not
// matter.
struct ReadCase {
    const char* text;
    const char* section;
    const char* key;
    // A key with nothing after the equals sign gives an empty string, while a missing key, or a
    // line without an equals sign, gives nullopt. The optional keeps the two apart.
    std::optional<std::string> value;
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsTheValue) {
    const ReadCase& c = GetParam();
    // The rows carry no names, so the text is printed to tell which one failed.
    EXPECT_EQ(Profile(c.text).readString(c.section, c.key), c.value) << c.text;
}

// Blanks are trimmed before one matching pair of quotes is removed, so Key=" 84" keeps its inner
// blank and a lone or mixed quote stays. Names match in any case. Only the first section of a name
// is searched: with Key=1 in [Hotkey] and Shifts=3 in a later [hotkey], Shifts is not found.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileRead,
    ::testing::Values(
        ReadCase{"[Hotkey]\r\nKey=84\r\n", "Hotkey", "Key", "84"},
        ReadCase{"[Hotkey]\r\nKey = 84 \r\n", "Hotkey", "Key", "84"},
        ReadCase{"[Hotkey]\r\n\tKey\t=\t84\t\r\n", "Hotkey", "Key", "84"},
        ReadCase{"[Hotkey]\nKey=84", "Hotkey", "Key", "84"},
        ReadCase{"[Hotkey]\r\nKey=\"84\"\r\n", "Hotkey", "Key", "84"},
        ReadCase{"[Hotkey]\r\nKey='84'\r\n", "Hotkey", "Key", "84"},
        ReadCase{"[Hotkey]\r\nKey=\" 84\"\r\n", "Hotkey", "Key", " 84"},
        ReadCase{"[Hotkey]\r\nKey=\"\"84\"\"\r\n", "Hotkey", "Key", "\"84\""}, // one pair only
        ReadCase{"[Hotkey]\r\nKey=\"84\r\n", "Hotkey", "Key", "\"84"},
        ReadCase{"[Hotkey]\r\nKey=\"84'\r\n", "Hotkey", "Key", "\"84'"},
        ReadCase{"[Hotkey]\r\nKey=\"\r\n", "Hotkey", "Key", "\""},
        ReadCase{"[Hotkey]\r\nKey=\r\n", "Hotkey", "Key", ""},
        ReadCase{"[Hotkey]\r\nKey=a=b\r\n", "Hotkey", "Key", "a=b"},
        ReadCase{"[hotkey]\r\nkEY=1\r\n", "Hotkey", "Key", "1"},
        ReadCase{"[ Hotkey ]\r\nKey=1\r\n", "Hotkey", "Key", "1"},
        ReadCase{"  [Hotkey]  \r\nKey=1\r\n", "Hotkey", "Key", "1"},
        ReadCase{"[Hotkey]\r\nKey=1\r\n[hotkey]\r\nKey=2\r\nShifts=3\r\n", "Hotkey", "Key", "1"},
        ReadCase{"[Hotkey]\r\nKey=1\r\n[hotkey]\r\nKey=2\r\nShifts=3\r\n", "Hotkey", "Shifts", std::nullopt},
        ReadCase{"[Hotkey]\r\nKey=1\r\nkey=2\r\n", "Hotkey", "Key", "1"},
        ReadCase{"Key=1\r\n[Hotkey]\r\n", "Hotkey", "Key", std::nullopt},
        ReadCase{"[Hotkey]\r\n;Key=1\r\nKey=2\r\n", "Hotkey", "Key", "2"},
        ReadCase{"[Hotkey]\r\nKey\r\n", "Hotkey", "Key", std::nullopt},
        ReadCase{"[Main]\r\n[Hotkey]\r\n", "Hotkey", "Key", std::nullopt},
        ReadCase{"[Hotkey]\r\n[Main]\r\nKey=1\r\n", "Hotkey", "Key", std::nullopt},
        ReadCase{"", "Hotkey", "Key", std::nullopt}));

struct Write {
    const char* section;
    const char* key;
    const char* value;
};

struct WriteCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* before;
    // Applied in order to the same Profile, so a later write can land in a section an earlier one
    // created.
    std::vector<Write> writes;
    const char* after;
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyWhatItWrites) {
    const WriteCase& c = GetParam();
    Profile profile(c.before);
    for (const Write& w : c.writes) profile.writeString(w.section, w.key, w.value);
    EXPECT_EQ(profile.text(), c.after);
}

// A replaced line is rebuilt as name=value with the name's old spelling: "  key = "1"  " becomes
// "key=2", without indent, blanks or quotes. A new key goes after its section's last non-blank
// line, comments included; a new section goes at the end of the text. Written lines end in CRLF,
// and a last line lacking its end gets one before anything follows it, while existing LF ends
// stay.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileWrite,
    ::testing::Values(
        WriteCase{"NewFileInWriteOrder",
                  "",
                  {{"Hotkey", "Key", "84"}, {"Hotkey", "Shifts", "5"}, {"Main", "Top", "20"}},
                  "[Hotkey]\r\nKey=84\r\nShifts=5\r\n[Main]\r\nTop=20\r\n"},
        WriteCase{"ReplacedInPlace",
                  "[Hotkey]\r\nKey = 84\r\nShifts=5\r\n",
                  {{"Hotkey", "Key", "112"}},
                  "[Hotkey]\r\nKey=112\r\nShifts=5\r\n"},
        WriteCase{"NameKeepsItsSpelling",
                  "[hotkey]\r\n  key = \"1\"  \r\n",
                  {{"Hotkey", "Key", "2"}},
                  "[hotkey]\r\nkey=2\r\n"},
        WriteCase{"AddedAtEndOfSectionBeforeBlankLines",
                  "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n",
                  {{"A", "z", "3"}},
                  "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        WriteCase{"AddedAfterTheSectionsLastComment",
                  "[A]\r\nx=1\r\n; note\r\n[B]\r\n",
                  {{"A", "z", "3"}},
                  "[A]\r\nx=1\r\n; note\r\nz=3\r\n[B]\r\n"},
        WriteCase{"EmptySection", "[A]\r\n[B]\r\n", {{"A", "k", "v"}}, "[A]\r\nk=v\r\n[B]\r\n"},
        WriteCase{
            "SectionAddedAtEnd", "[A]\r\nx=1\r\n\r\n", {{"B", "k", "v"}}, "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
        WriteCase{"LastLineWithoutLineEnd", "[A]\r\nx=1", {{"B", "k", "v"}}, "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        WriteCase{
            "KeyAddedAfterLastLineWithoutLineEnd", "[A]\r\nx=1", {{"A", "k", "v"}}, "[A]\r\nx=1\r\nk=v\r\n"},
        WriteCase{"ReplacedLastLineGetsLineEnd", "[A]\r\nk=1", {{"A", "k", "2"}}, "[A]\r\nk=2\r\n"},
        WriteCase{"OtherLineEndsKept", "[A]\nx=1\n; c\n", {{"A", "y", "2"}}, "[A]\nx=1\n; c\ny=2\r\n"},
        WriteCase{"FirstOfDuplicateSections",
                  "[A]\r\nx=1\r\n[a]\r\nk=1\r\n",
                  {{"A", "k", "2"}},
                  "[A]\r\nx=1\r\nk=2\r\n[a]\r\nk=1\r\n"},
        WriteCase{
            "FirstOfDuplicateKeys", "[A]\r\nk=1\r\nk=2\r\n", {{"a", "K", "3"}}, "[A]\r\nk=3\r\nk=2\r\n"},
        WriteCase{"CommentedKeyIsNotTheKey", "[A]\r\n;k=1\r\n", {{"A", "k", "2"}}, "[A]\r\n;k=1\r\nk=2\r\n"},
        WriteCase{"KeysBeforeAnySectionStay", "k=1\r\n", {{"A", "k", "2"}}, "k=1\r\n[A]\r\nk=2\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvanta
