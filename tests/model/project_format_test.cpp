// The data file's reading and writing rules, on bytes in memory.

#include "model/errors.h"
#include "model/project.h"
#include "support/project_print.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace orvanta {

namespace {

using namespace std::string_literals;

struct ReadCase {
    const char* name;
    std::string bytes;
    Projects records; // the complete records
    int error = 0;    // the IOError code raised, 0 for none
    bool dataAfterEnd = false;
};

// Reads `bytes` in chunks of `chunk` bytes (0: all at once).
struct ReadResult {
    Projects records;
    int error = 0;
    bool dataAfterEnd = false;
};

ReadResult readAll(const std::string& bytes, std::size_t chunk) {
    std::size_t offset = 0;
    auto refill = [&](char* buffer, std::size_t capacity) {
        const std::size_t n = std::min({capacity, chunk, bytes.size() - offset});
        std::memcpy(buffer, bytes.data() + offset, n);
        offset += n;
        return n;
    };
    TextReader in = chunk ? TextReader(refill, chunk) : TextReader(bytes);
    ReadResult result;
    try {
        readProjects(in, result.records);
        result.dataAfterEnd = in.hasDataAfterEnd();
    } catch (const IOError& e) {
        result.error = e.code();
    }
    return result;
}

const ReadCase readCases[] = {
    {"EmptyFile", "", {}},
    {"OneRecord", "Report\r\n7200 3725 3\r\n", {{"Report", 7200, 3725, 3}}},
    {"TwoRecordsKeepOrder", "B\r\n1 2 3\r\nA\r\n4 5 6\r\n", {{"B", 1, 2, 3}, {"A", 4, 5, 6}}},
    {"ExtraLineEndIsOneMoreEmptyRecord", "A\r\n1 2 3\r\n\r\n", {{"A", 1, 2, 3}, {"", 0, 0, 0}}},
    {"LastLineWithoutLineEnd", "A\r\n1 2 3", {{"A", 1, 2, 3}}},
    {"NumberLineMissingAtEnd", "A\r\n1 2 3\r\nB\r\n", {{"A", 1, 2, 3}, {"B", 0, 0, 0}}},
    {"TitleOnlyWithoutLineEnd", "B", {{"B", 0, 0, 0}}},
    {"NumbersCutShortAtEnd", "A\r\n5", {{"A", 5, 0, 0}}},
    {"TooFewNumbersThenTitleWord", "A\r\n1 2\r\nB\r\n3 4 5\r\n", {}, 106},
    {"TooFewNumbersThenNumericTitle",
     "A\r\n1 2\r\n7 rest of title\r\n4 5 6\r\n",
     {{"A", 1, 2, 7}, {"4 5 6", 0, 0, 0}}},
    {"ExtraNumbersIgnored", "A\r\n1 2 3 4 junk\r\nB\r\n5 6 7\r\n", {{"A", 1, 2, 3}, {"B", 5, 6, 7}}},
    {"NumbersAcrossLines", "A\r\n1\r\n2\r\n3 x\r\nB\r\n4 5 6\r\n", {{"A", 1, 2, 3}, {"B", 4, 5, 6}}},
    {"ControlBytesSeparateNumbers",
     "A\r\n\t1\x01 2\x1f\x7f"
     "3\r\n",
     {},
     106}, // 127 is not a separator
    {"TabsAndControlsSeparate",
     "A\r\n\t1\x01 2\x1f"
     "3\r\n",
     {{"A", 1, 2, 3}}},
    {"NegativeNumbers", "A\r\n-1 -2147483648 -3\r\n", {{"A", -1, INT32_MIN, -3}}},
    {"PlusAndLeadingZeros", "A\r\n+5 007 -0\r\n", {{"A", 5, 7, 0}}},
    {"LargestValue", "A\r\n2147483647 0 0\r\n", {{"A", INT32_MAX, 0, 0}}},
    {"OutOfRange", "A\r\n1 2 3\r\nB\r\n2147483648 0 0\r\nC\r\n1 1 1\r\n", {{"A", 1, 2, 3}}, 106},
    {"HexadecimalNumbers",
     "A\r\n$10 0x20 X1f\r\nB\r\n$FFFFFFFF x0 0Xa\r\n",
     {{"A", 16, 32, 31}, {"B", -1, 0, 10}}},
    {"HexadecimalOutOfRange", "A\r\n0x100000000 0 0\r\n", {}, 106},
    {"WordAsNumber", "A\r\n1 2 3\r\nB\r\nseven 2 3\r\nC\r\n1 2 3\r\n", {{"A", 1, 2, 3}}, 106},
    {"BadLastNumber", "A\r\n1 2 3x\r\n", {}, 106},
    {"DecimalPoint", "A\r\n1.5 2 3\r\n", {}, 106},
    {"BlanksInTitleKept", "  A b  \r\n1 2 3\r\n\r\n4 5 6\r\n", {{"  A b  ", 1, 2, 3}, {"", 4, 5, 6}}},
    {"TitleBytesKept",
     "Caf\xe9 \xc3\xa9t\xc3\xa9\t<b>x\r\n1 2 3\r\n",
     {{"Caf\xe9 \xc3\xa9t\xc3\xa9\t<b>x", 1, 2, 3}}},
    {"LineFeedAloneEndsLine", "A\n1 2 3\nB\n4 5 6\n", {{"A", 1, 2, 3}, {"B", 4, 5, 6}}},
    {"MixedLineEnds", "A\r1 2 3\nB\r\n4 5 6\r", {{"A", 1, 2, 3}, {"B", 4, 5, 6}}},
    {"LineFeedThenCarriageReturn", "A\n\r1 2 3\r\n", {{"A", 1, 2, 3}}},
    {"CarriageReturnInsideTitleEndsIt", "A\rB\r\n1 2 3\r\n", {}, 106},
    {"CtrlZAtVeryEnd", "A\r\n1 2 3\r\n\x1a", {{"A", 1, 2, 3}}},
    {"CtrlZBeforeMoreRecords",
     "A\r\n1 2 3\r\n\x1a"
     "B\r\n4 5 6\r\n",
     {{"A", 1, 2, 3}},
     0,
     true},
    {"CtrlZInNumberLine",
     "A\r\n1 2\x1a"
     "3\r\n",
     {{"A", 1, 2, 0}},
     0,
     true},
    {"CtrlZInTitle",
     "Ab\x1a"
     "c\r\n1 2 3\r\n",
     {{"Ab", 0, 0, 0}},
     0,
     true},
    {"CtrlZTwiceAtEnd", "A\r\n1 2 3\r\n\x1a\x1a", {{"A", 1, 2, 3}}, 0, true},
    {"CtrlZAtStart",
     "\x1a"
     "A\r\n1 2 3\r\n",
     {},
     0,
     true},
    {"NulInTitleKept", "A\0B\r\n1 2 3\r\n"s, {{"A\0B"s, 1, 2, 3}}},
};

class ReadRules : public ::testing::TestWithParam<std::tuple<ReadCase, std::size_t>> {};

TEST_P(ReadRules, ReadsAsTheRulesSay) {
    const auto& [c, chunk] = GetParam();
    const ReadResult r = readAll(c.bytes, chunk);
    EXPECT_EQ(r.records, c.records);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.dataAfterEnd, c.dataAfterEnd);
}

// Chunk sizes 1 and 2 put every byte pair across a chunk boundary; 0 reads from memory.
INSTANTIATE_TEST_SUITE_P(Table, ReadRules,
                         ::testing::Combine(::testing::ValuesIn(readCases), ::testing::Values(0, 1, 2, 7)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_chunk" +
                                    std::to_string(std::get<1>(info.param));
                         });

std::string writeAll(const Projects& records) {
    std::string bytes;
    TextWriter out([&](const char* data, std::size_t size) { bytes.append(data, size); }, 16);
    writeProjects(records, out);
    out.flush();
    return bytes;
}

TEST(WriteRules, TwoCrLfLinesPerRecordAndNothingElse) {
    EXPECT_EQ(writeAll({}), "");
    EXPECT_EQ(writeAll({{"Report", 7200, 3725, 3}}), "Report\r\n7200 3725 3\r\n");
    EXPECT_EQ(writeAll({{"", 0, 0, 0}, {"  x  ", -1, INT32_MIN, INT32_MAX}}),
              "\r\n0 0 0\r\n  x  \r\n-1 -2147483648 2147483647\r\n");
    const std::string longTitle(100000, 't'); // longer than the writer's buffer
    EXPECT_EQ(writeAll({{longTitle, 1, 2, 3}}), longTitle + "\r\n1 2 3\r\n");
}

// Whatever loads saves to bytes that load to the same table and save the same again.
TEST(WriteRules, WhatLoadsSavesStably) {
    for (const ReadCase& c : readCases) {
        const ReadResult first = readAll(c.bytes, 0);
        const std::string saved = writeAll(first.records);
        const ReadResult second = readAll(saved, 0);
        EXPECT_EQ(second.error, 0) << c.name;
        EXPECT_FALSE(second.dataAfterEnd) << c.name;
        EXPECT_EQ(second.records, first.records) << c.name;
        EXPECT_EQ(writeAll(second.records), saved) << c.name;
    }
}

TEST(ReadRules, ReadFailureKeepsCompleteRecordsOnly) {
    const std::string bytes = "A\r\n1 2 3\r\nB\r\n4 5 6\r\n";
    std::size_t offset = 0;
    // The source fails once 15 bytes have been given out: in the middle of record B's number line.
    TextReader in(
        [&](char* buffer, std::size_t) -> std::size_t {
            if (offset >= 15) throw IOError(1117);
            buffer[0] = bytes[offset++];
            return 1;
        },
        1);
    Projects records;
    try {
        readProjects(in, records);
        ADD_FAILURE() << "no error";
    } catch (const IOError& e) {
        EXPECT_EQ(e.code(), 1117);
    }
    EXPECT_EQ(records, (Projects{{"A", 1, 2, 3}}));
}

} // namespace
} // namespace orvanta
