/*
 * Checks that a startup id stands bare in the remove message unless it holds a space, a double
 * quote or a backslash.
 */
#include "shell/startup_notice.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(StartupNotice, RemoveMessageQuotesWhatWouldSplitTheValue) {
    struct Case {
        const char* id;
        const char* message;
    };
    for (const Case c : {
             Case{"launcher-42_TIME1234", "remove: ID=launcher-42_TIME1234"},
             Case{"two words", R"(remove: ID="two words")"},
             Case{R"(a"b)", R"(remove: ID="a\"b")"},
             Case{R"(a\b)", R"(remove: ID="a\\b")"},
         })
        EXPECT_EQ(StartupNotice::removeMessage(c.id), QByteArray(c.message)) << c.id;
}

} // namespace
} // namespace orvanta
