// The history window, offscreen: the periods it offers, what its tables show, the mends made through its
// dialog and its keys, the export, the copy, and the size it keeps.

#include "forms/forms_test_support.h"
#include "forms/history_period.h"
#include "forms/history_size.h"
#include "forms/history_window.h"
#include "forms/session_dialog.h"
#include "model/history.h"
#include "support/memory_journal.h"
#include "support/quiet_view.h"
#include "support/scoped_zone.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <tuple>

namespace orvanta {

// Writes a range as "2026-12-16..2026-12-16" for failure messages. It stands outside the unnamed
// namespace below because GoogleTest finds it by argument-dependent lookup, in the namespace of
// DayRange.
std::ostream& operator<<(std::ostream& os, const DayRange& days) {
    return os << days.first.toString(Qt::ISODate).toStdString() << ".."
              << days.last.toString(Qt::ISODate).toStdString();
}

namespace {

using test::ScopedZone;

// The window's controls, found by their object names as in the main window's tests.
QPushButton* pushButton(const QWidget& w, const char* name) {
    return test::child<QPushButton>(w, name);
}
QTableView* tableView(const QWidget& w, const char* name) {
    return test::child<QTableView>(w, name);
}
QDateEdit* dateEdit(const QWidget& w, const char* name) {
    return test::child<QDateEdit>(w, name);
}
QComboBox* periodSelect(const QWidget& w) {
    return test::child<QComboBox>(w, "periodSelect");
}

// The anchor of nearly every time below. In Berlin's winter that day runs from dec16 - hour to
// dec16 + 23 * hour, so a whole hour h of local time is dec16 + (h - 1) * hour.
constexpr std::int64_t dec16 = 1797379200; // 2026-12-16T00:00:00Z
constexpr std::int64_t hour = 3600;

// Periods

TEST(HistoryPeriod, DaysOfEachChoice) {
    const QLocale us("en_US"), de("de_DE"); // weeks from Sunday, and from Monday
    using P = PeriodChoice;
    const struct {
        QDate today;
        P choice;
        // A reference to one of the two locales above, which must therefore be declared before the
        // table and outlive it.
        const QLocale& locale;
        DayRange days;
    } cases[] = {
        {{2026, 12, 16}, P::Today, us, {{2026, 12, 16}, {2026, 12, 16}}},
        {{2026, 3, 1}, P::Yesterday, us, {{2026, 2, 28}, {2026, 2, 28}}},
        {{2027, 1, 1}, P::Yesterday, us, {{2026, 12, 31}, {2026, 12, 31}}},
        // 2026-03-01 is a Sunday: the first day of the American week, the last of the German one.
        {{2026, 3, 1}, P::ThisWeek, us, {{2026, 3, 1}, {2026, 3, 7}}},
        {{2026, 3, 1}, P::ThisWeek, de, {{2026, 2, 23}, {2026, 3, 1}}},
        {{2026, 3, 1}, P::LastWeek, us, {{2026, 2, 22}, {2026, 2, 28}}},
        {{2026, 3, 1}, P::LastWeek, de, {{2026, 2, 16}, {2026, 2, 22}}},
        {{2026, 3, 2}, P::ThisWeek, de, {{2026, 3, 2}, {2026, 3, 8}}},
        {{2027, 1, 1}, P::ThisWeek, us, {{2026, 12, 27}, {2027, 1, 2}}},
        {{2027, 1, 1}, P::LastWeek, de, {{2026, 12, 21}, {2026, 12, 27}}},
        {{2026, 3, 31}, P::ThisMonth, us, {{2026, 3, 1}, {2026, 3, 31}}},
        {{2026, 3, 31}, P::LastMonth, us, {{2026, 2, 1}, {2026, 2, 28}}},
        {{2024, 3, 1}, P::LastMonth, de, {{2024, 2, 1}, {2024, 2, 29}}},
        {{2027, 1, 31}, P::LastMonth, us, {{2026, 12, 1}, {2026, 12, 31}}},
        {{2026, 2, 14}, P::ThisMonth, de, {{2026, 2, 1}, {2026, 2, 28}}},
    };
    // The table leans on the edges: the turn of a month and a year, a leap February, and weeks
    // that span two months or years. On Friday 2027-01-01 the German week began on 28 December, so
    // last week is 21 to 27 December.
    for (const auto& c : cases)
        EXPECT_EQ(daysOf(c.choice, c.today, c.locale), c.days)
            << c.today.toString(Qt::ISODate).toStdString() << " choice " << static_cast<int>(c.choice) << " "
            << c.locale.name().toStdString();
}

// The two extra dates count for the custom range, whose first day is the earlier of them,
// whichever is given first. One date given twice is a range of that single day.
TEST(HistoryPeriod, CustomRangeInEitherOrder) {
    const QDate today(2026, 12, 16), a(2026, 11, 30), b(2026, 12, 2);
    const DayRange range{a, b};
    EXPECT_EQ(daysOf(PeriodChoice::CustomRange, today, QLocale("en_US"), a, b), range);
    EXPECT_EQ(daysOf(PeriodChoice::CustomRange, today, QLocale("en_US"), b, a), range);
    // The parentheses keep the macro from taking the comma inside the braces as one between its
    // own arguments.
    EXPECT_EQ(daysOf(PeriodChoice::CustomRange, today, QLocale("en_US"), a, a), (DayRange{a, a}));
}

// A period runs from the first day's local start to the start of the day after the last, so its
// length follows the clock changes. 2026-03-29 has 23 hours in Berlin and 2026-10-25 has 25; the
// week that ends on 29 March has 7 * 24 - 1 = 167.
TEST(HistoryPeriod, FromLocalMidnightsAcrossClockChanges) {
    const struct {
        const char* zone;
        DayRange days;
        std::int64_t from, to;
    } cases[] = {
        {"UTC", {{2026, 12, 16}, {2026, 12, 16}}, dec16, dec16 + 24 * hour},
        {"Europe/Berlin", {{2026, 12, 16}, {2026, 12, 16}}, dec16 - hour, dec16 + 23 * hour},
        {"Europe/Berlin", {{2026, 3, 29}, {2026, 3, 29}}, 1774738800, 1774738800 + 23 * hour},
        {"Europe/Berlin", {{2026, 10, 25}, {2026, 10, 25}}, 1792879200, 1792879200 + 25 * hour},
        {"Europe/Berlin", {{2026, 3, 23}, {2026, 3, 29}}, 1774220400, 1774220400 + (7 * 24 - 1) * hour},
        // The clock went from 00:00 to 01:00: the day starts at 01:00.
        {"America/Sao_Paulo", {{2018, 11, 4}, {2018, 11, 4}}, 1541300400, 1541300400 + 23 * hour},
    };
    for (const auto& c : cases) {
        // periodOf takes no zone and reads the one in force, so the zone must be set before the
        // call and stay set until the checks are done.
        const ScopedZone zone(c.zone);
        const Period p = periodOf(c.days);
        EXPECT_EQ(p.from, c.from) << c.zone << " " << c.days;
        EXPECT_EQ(p.to, c.to) << c.zone << " " << c.days;
    }
}

// The window

// The main window's part in a session: its records go to the journal; nothing else is shown.
class Desk : public test::QuietView {
public:
    // Keeps a reference, so the journal must outlive the desk; the fixture declares them in that
    // order.
    explicit Desk(JournalStore& journal) : journal_(journal) {}
    // Appends to the same store the history reads. That is how the running session started in
    // keepDay comes to be a row of the tables and the last record in journal.own.
    void keep(const JournalRecord& record) override { journal_.append(record); }

private:
    JournalStore& journal_;
};

// A history in Berlin's winter time (UTC+1) on 2026-12-16 at 09:00, shown in British forms.
struct HistoryWindowTest : ::testing::Test {
    // The order of these members matters. The zone is set before anything that could ask for it,
    // each object comes after those it refers to, and the window comes last, so that it is
    // destroyed before the history and the boxes it uses.
    ScopedZone zone{"Europe/Berlin"};
    test::TempDir dir;
    test::TestClock clock;
    test::IsoMomentTexts texts;
    test::MemoryJournal journal;
    test::FakeBoxes boxes;
    Projects projects{{"Writing", 0, 0, 0}, {"Support", 0, 0, 0}};
    Desk desk{journal};
    LoggingSession session{projects, desk, clock, texts};
    // Counts the calls of the history's callback, so that a test can tell whether a mend touched
    // the project table: one after an added session, none after a failed write.
    int tableChanges = 0;
    History history{projects, session, journal, clock, [this] { ++tableChanges; }};
    std::unique_ptr<HistoryWindow> window;

    // The test clock has an offset of its own, apart from the process's zone. Both must say UTC+1,
    // or the running session would be dated by other rules than the days of the period.
    HistoryWindowTest() { clock.setZoneOffset(3600); }

    std::string sizeFile() const { return dir / "history-size"; }
    // Makes a fresh window and drops the one before, so a reference from an earlier call is dead
    // after the next. The locale comes after construction, so the window has to follow a change of
    // locale while it exists; the export test relies on that too.
    HistoryWindow& open() {
        window = std::make_unique<HistoryWindow>(history, boxes, sizeFile());
        window->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        return *window;
    }

    // Puts a finished session straight into the store, without going through append. The record is
    // dated at the session's end, and `seconds` is given apart from start and end because a
    // session may have booked less than it spans. An open window shows it after the next reading.
    void kept(RecordKind kind, const char* name, std::int64_t start, std::int64_t end, std::int32_t seconds,
              const char* title, std::int32_t offset = 3600) {
        journal.own.push_back(
            {end, kind, name, {start, offset}, Instant{end, offset}, seconds, std::nullopt, title});
    }
    // Four sessions on 2026-12-16 local time: one from the night before, one cut off by a crash, one
    // added by hand, and the running one; and one a week before, kept on a machine in New York.
    void keepDay() {
        // 22:30Z to 00:30Z, which is 23:30 to 01:30 in Berlin. Local midnight is 23:00Z, so 30
        // minutes fall to the 15th and 90 to the 16th.
        kept(RecordKind::End, "00000000000000a1", dec16 - 90 * 60, dec16 + 30 * 60, 7200, "Night shift");
        // Spans 45 minutes, 2700 seconds, but booked 2400. The tables must show the booked
        // 0:40:00, not the difference of the times.
        kept(RecordKind::Cut, "00000000000000a2", dec16 + 6 * hour, dec16 + 6 * hour + 2700, 2400, "Writing");
        kept(RecordKind::Add, "00000000000000a3", dec16 + 7 * hour, dec16 + 7 * hour + 900, 900, "Support");
        // Begins at 2026-12-09T00:00Z, which is 19:00 on the 8th at its own offset and 01:00 on
        // the 9th in Berlin. The tables show it by its own offset, as 08/12/2026 19:00.
        kept(RecordKind::End, "00000000000000a0", dec16 - 7 * 24 * hour, dec16 - 7 * 24 * hour + 60, 60,
             "Support", -5 * 3600);
        // Started after the others are stored, so that its record is the last one in journal.own,
        // where the export test looks up its name.
        session.start(0); // 09:00 local
        // Ten minutes in milliseconds, hence the 0:10:00 of the running session in the tests
        // below.
        clock.advance(600'000);
    }

    // The last record of the session `name`; a mend of the running session's project adds one of its own.
    const JournalRecord& lastOf(const std::string& name) const {
        // Searches from the end, since a mended session has several records and the newest one
        // holds the outcome of the mend.
        const auto found = std::find_if(journal.own.rbegin(), journal.own.rend(),
                                        [&](const JournalRecord& r) { return r.session == name; });
        // Without this a missing name would return a reference past the records. GoogleTest
        // reports the exception as a failure of the test.
        if (found == journal.own.rend()) throw std::runtime_error("no record of " + name);
        return *found;
    }

    // Reads the display text of each cell from the model, row by row, so tests compare what the
    // user would read. The rows stand in the model's order.
    static std::vector<std::vector<QString>> rows(const QTableView& view) {
        const QAbstractItemModel& m = *view.model();
        std::vector<std::vector<QString>> out;
        for (int r = 0; r < m.rowCount(); ++r) {
            auto& row = out.emplace_back();
            for (int c = 0; c < m.columnCount(); ++c) row.push_back(m.index(r, c).data().toString());
        }
        return out;
    }
    // Runs `answer` with the session dialog once it is open, after `click`.
    void withDialog(QPushButton* click, const std::function<void(SessionDialog&)>& answer) {
        // Hands the click to the overload below as a function, so that buttons and keys go through
        // the same steps.
        withDialog([click] { click->click(); }, answer);
    }
    // The same after `open`, which opens the dialog.
    void withDialog(const std::function<void()>& open, const std::function<void(SessionDialog&)>& answer) {
        bool opened = false;
        // The handler has to be in place before open() runs, because by the time open() returns
        // the dialog has come and gone. It holds references to locals of this call, so it must not
        // run later.
        test::whenModalOpens([&](QWidget& d) {
            opened = true;
            answer(static_cast<SessionDialog&>(d));
            // A failed ASSERT in `answer` leaves just that function and may leave the dialog up.
            // Closing it here lets open() return instead of waiting for a user.
            if (d.isVisible()) d.close();
        });
        open();
        // Catches the case where no dialog came, in which the checks inside `answer` would have
        // been skipped silently.
        EXPECT_TRUE(opened);
    }
    // The dialog's fields carry wall-clock time labelled as UTC, and the comparison needs the same
    // label. local(16, 8, 0) thus means 08:00 in Berlin, though as a true UTC moment it would be
    // 09:00 there.
    static QDateTime local(int day, int h, int m, int s = 0) {
        return {QDate(2026, 12, day), QTime(h, m, s), Qt::UTC};
    }
};

using Row = std::vector<QString>;

TEST_F(HistoryWindowTest, TablesOfTodayAndYesterday) {
    keepDay();
    // Set before the window opens, since the count in the status line comes from the reading of
    // the journal done then.
    journal.skipped = {"journal-a.tsv line 3", "journal-b.tsv line 9"};
    HistoryWindow& w = open();
    EXPECT_EQ(w.windowTitle(), "Orvanta History");
    EXPECT_EQ(periodSelect(w)->currentText(), "Today");
    // The rows are ordered by start. An end on another day than its start is written with its
    // date, and a duration that reaches out of the period names the part inside it.
    EXPECT_EQ(rows(*tableView(w, "sessionsView")),
              (std::vector<Row>{
                  {"15/12/2026", "23:30", "16/12/2026 01:30", "2:00:00 (1:30:00 in this period)",
                   "Night shift", ""},
                  {"16/12/2026", "07:00", "07:45", "0:40:00", "Writing", "cut off"},
                  {"16/12/2026", "08:00", "08:15", "0:15:00", "Support", "mended"},
                  {"16/12/2026", "09:00", "running", "0:10:00", "Writing", ""},
              }));
    const QTableView& view = *tableView(w, "sessionsView");
    EXPECT_GE(view.columnWidth(3), view.fontMetrics().horizontalAdvance("2:00:00 (1:30:00 in this period)"))
        << "a duration and its part in the period show whole";
    // The night shift counts with the hour and a half after midnight; the cut session with what it booked.
    EXPECT_EQ(rows(*tableView(w, "totalsView")), (std::vector<Row>{
                                                     {"Night shift", "1:30", "1.50", "58.1%", ""},
                                                     {"Writing", "0:50", "0.83", "32.3%", ""},
                                                     {"Support", "0:15", "0.25", "9.7%", ""},
                                                 }));
    // The share column has no text; its number is under UserRole as a fraction. The night shift's
    // 5400 seconds are set against 5400 + 3000 + 900 = 9300, the 2:35 of the status line.
    EXPECT_DOUBLE_EQ(tableView(w, "totalsView")->model()->index(0, 4).data(Qt::UserRole).toDouble(),
                     5400.0 / 9300);
    EXPECT_EQ(test::label(w, "statusLine")->text(),
              "Total: 2:35 (2.58 hours)\n2 damaged lines in the journal were skipped.");
    // The status line can hold the names of journal files. As plain text they are not read as
    // markup, and the line breaks stay.
    EXPECT_EQ(test::label(w, "statusLine")->textFormat(), Qt::PlainText);

    // The choice is used as an index, so the entries of the box must stand in the order of the
    // PeriodChoice enumerators. This holds for each test that picks a period this way.
    periodSelect(w)->setCurrentIndex(static_cast<int>(PeriodChoice::Yesterday));
    // The same session seen from the other side of midnight: the half hour before it counts here,
    // and the total is 0:30 although the session lasted two hours.
    EXPECT_EQ(rows(*tableView(w, "sessionsView")),
              (std::vector<Row>{{"15/12/2026", "23:30", "16/12/2026 01:30",
                                 "2:00:00 (0:30:00 in this period)", "Night shift", ""}}));
    EXPECT_EQ(rows(*tableView(w, "totalsView")),
              (std::vector<Row>{{"Night shift", "0:30", "0.50", "100.0%", ""}}));
    EXPECT_EQ(test::label(w, "statusLine")->text(),
              "Total: 0:30 (0.50 hours)\n2 damaged lines in the journal were skipped.");

    // One skipped line left, to check the singular wording once the journal has been read again.
    journal.skipped.resize(1);
    periodSelect(w)->setCurrentIndex(static_cast<int>(PeriodChoice::LastWeek));
    EXPECT_EQ(rows(*tableView(w, "sessionsView")),
              (std::vector<Row>{{"08/12/2026", "19:00", "19:01", "0:01:00", "Support", ""}}));
    // A refresh reads the journal again and stays with the period chosen: the total is still that
    // of last week, 60 seconds, or 0.02 hours when rounded.
    w.refresh();
    EXPECT_EQ(test::label(w, "statusLine")->text(),
              "Total: 0:01 (0.02 hours)\n1 damaged line in the journal was skipped.");
}

// Another machine's session, as its journal brings it.
JournalRecord elsewhere(const char* name, std::int64_t start, const char* title) {
    // A finished session of ten minutes with the offset UTC+0. The tests put it into
    // journal.others, which stands for the journals of other machines, as journal.own does for
    // this one.
    return {start + 600, RecordKind::End, name, {start, 0}, Instant{start + 600, 0},
            600,         std::nullopt,    title};
}

TEST_F(HistoryWindowTest, EveryChangeOfPeriodReadsTheJournalAgain) {
    keepDay();
    HistoryWindow& w = open();
    ASSERT_EQ(tableView(w, "sessionsView")->model()->rowCount(), 4);
    // 02:00Z is 03:00 in Berlin on the 16th, and the next one, twelve hours before midnight UTC,
    // is 13:00 on the 15th. Each falls into one of the two periods chosen below, and nothing tells
    // the window about them.
    journal.others.push_back(elsewhere("00000000000000b1", dec16 + 2 * hour, "Laptop"));
    journal.others.push_back(elsewhere("00000000000000b2", dec16 - 12 * hour, "Laptop"));
    periodSelect(w)->setCurrentIndex(static_cast<int>(PeriodChoice::Yesterday));
    EXPECT_EQ(tableView(w, "sessionsView")->model()->rowCount(), 2) << "the night shift and the laptop's";
    periodSelect(w)->setCurrentIndex(static_cast<int>(PeriodChoice::Today));
    EXPECT_EQ(tableView(w, "sessionsView")->model()->rowCount(), 5);
    // Sessions of other machines are sorted in among the machine's own: 02:00Z comes after the
    // night shift's start at 22:30Z and before the 06:00Z of "Writing".
    EXPECT_EQ(tableView(w, "sessionsView")->model()->index(1, 4).data().toString(), "Laptop");
}

// A journal that a sync tool brings while the window is open is read: a new file, one appended to, one
// replaced by another of its name. The journal here is read from memory; the folder tells when.
TEST_F(HistoryWindowTest, JournalThatArrivesWhileOpenIsRead) {
    keepDay();
    const std::string folder = dir / "data";
    std::filesystem::create_directory(folder);
    test::writeFile(folder + "/ov.data", "");
    HistoryWindow& w = open();
    w.watchJournals(folder);
    w.show();
    // The reference is kept through all the steps, so the window must go on with one model and
    // refill it, not put in another.
    const QAbstractItemModel& rows = *tableView(w, "sessionsView")->model();
    ASSERT_EQ(rows.rowCount(), 4);
    const auto shows = [&](int count) {
        // Runs the event loop while it waits, which the news of a changed folder needs to reach
        // the window. The five seconds are a limit, not a pause: it returns as soon as the count
        // fits.
        return QTest::qWaitFor([&] { return rows.rowCount() == count; }, 5000);
    };

    // In each step the record is in memory before the folder is touched. The other way round, the
    // window could read the journal before the record was there and have no reason to read it
    // again.
    journal.others.push_back(elsewhere("00000000000000b1", dec16 + 2 * hour, "Laptop"));
    test::writeFile(folder + "/journal-laptop.tsv", std::string(journalHeader) + "1\n");
    EXPECT_TRUE(shows(5)) << "a new file";

    journal.others.push_back(elsewhere("00000000000000b2", dec16 + 3 * hour, "Laptop"));
    {
        std::FILE* file = std::fopen((folder + "/journal-laptop.tsv").c_str(), "a");
        ASSERT_TRUE(file);
        std::fputs("2\n", file);
        std::fclose(file);
    }
    EXPECT_TRUE(shows(6)) << "a file appended to";

    journal.others.push_back(elsewhere("00000000000000b3", dec16 + 4 * hour, "Laptop"));
    // Writes the new content under another name and renames it over the journal, so the path now
    // leads to another file than the one the window has been watching.
    test::writeFile(folder + "/.sync-tmp", std::string(journalHeader) + "1\n2\n3\n");
    std::filesystem::rename(folder + "/.sync-tmp", folder + "/journal-laptop.tsv");
    EXPECT_TRUE(shows(7)) << "a file replaced";

    journal.others.push_back(elsewhere("00000000000000b4", dec16 + 5 * hour, "Laptop"));
    {
        // Only a window that has begun to watch the replacing file notices this. One still tied to
        // the replaced file would pass the step before and stay at 7 rows here.
        std::FILE* file = std::fopen((folder + "/journal-laptop.tsv").c_str(), "a");
        ASSERT_TRUE(file);
        std::fputs("4\n", file);
        std::fclose(file);
    }
    EXPECT_TRUE(shows(8)) << "the file that replaced it, appended to";

    // The folder removed and made again (as the program heals it), then a journal comes.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    // Lets the window handle the removal and the return of the folder before a journal arrives, so
    // that the next step tests the watch on the remade folder.
    QTest::qWait(400);
    journal.others.push_back(elsewhere("00000000000000b5", dec16 + 6 * hour, "Laptop"));
    test::writeFile(folder + "/journal-laptop.tsv", std::string(journalHeader) + "5\n");
    EXPECT_TRUE(shows(9)) << "a file in the folder made again";
}

TEST_F(HistoryWindowTest, StatusLineNamesAJournalThatCannotBeRead) {
    keepDay();
    // The message comes without a full stop; the status line adds one and puts it after the
    // damaged lines.
    journal.unreadable = {"/data/journal-laptop.tsv cannot be read: File access denied"};
    journal.skipped = {"journal-desk.tsv line 3"};
    HistoryWindow& w = open();
    EXPECT_EQ(test::label(w, "statusLine")->text(),
              "Total: 2:35 (2.58 hours)\n1 damaged line in the journal was skipped.\n"
              "/data/journal-laptop.tsv cannot be read: File access denied.");
    // The notice belongs to a single reading: once the journal can be read again, the next refresh
    // drops it and leaves the line on damage.
    journal.unreadable.clear();
    w.refresh();
    EXPECT_EQ(test::label(w, "statusLine")->text(),
              "Total: 2:35 (2.58 hours)\n1 damaged line in the journal was skipped.");
}

TEST_F(HistoryWindowTest, CustomRangeStartsAsThePeriodShownBefore) {
    keepDay();
    HistoryWindow& w = open();
    // isVisible is false for any child of a window that is not shown, so without this the checks
    // on the date fields would say nothing about the period.
    w.show();
    periodSelect(w)->setCurrentIndex(static_cast<int>(PeriodChoice::ThisMonth));
    EXPECT_FALSE(dateEdit(w, "fromEdt")->isVisible());
    // Choosing the custom range fills both fields from the period shown before, here the whole of
    // December, so the rows do not change until a date is edited.
    periodSelect(w)->setCurrentIndex(static_cast<int>(PeriodChoice::CustomRange));
    EXPECT_TRUE(dateEdit(w, "fromEdt")->isVisible());
    EXPECT_EQ(dateEdit(w, "fromEdt")->date(), QDate(2026, 12, 1));
    EXPECT_EQ(dateEdit(w, "toEdt")->date(), QDate(2026, 12, 31));
    EXPECT_EQ(tableView(w, "sessionsView")->model()->rowCount(), 5);
    dateEdit(w, "fromEdt")->setDate(QDate(2026, 12, 16));
    EXPECT_EQ(tableView(w, "sessionsView")->model()->rowCount(), 4)
        << "the night shift reaches into the 16th";
    dateEdit(w, "toEdt")->setDate(QDate(2026, 12, 16));
    dateEdit(w, "fromEdt")->setDate(QDate(2026, 12, 9));
    // Midnight in Berlin at the start of the 9th is 23:00Z on the 8th, seven days and one hour
    // before dec16. The end is the midnight after the 16th, so the last day counts whole.
    EXPECT_EQ(w.period().from, dec16 - 7 * 24 * hour - hour);
    EXPECT_EQ(w.period().to, dec16 + 23 * hour);
}

// A range whose start comes after its end is refused as it is typed, in the words of the command line,
// and the period shown stays as it was until the range is one again.
TEST_F(HistoryWindowTest, CustomRangeStartAfterEndIsRefusedWhereItIsTyped) {
    keepDay();
    HistoryWindow& w = open();
    w.show();
    QDateEdit* from = dateEdit(w, "fromEdt");
    QDateEdit* to = dateEdit(w, "toEdt");
    QLabel* note = test::label(w, "rangeNote");
    periodSelect(w)->setCurrentIndex(static_cast<int>(PeriodChoice::CustomRange));
    // The range opened as the 16th alone, the day shown before, so it now runs from 1 to 16
    // December.
    from->setDate(QDate(2026, 12, 1));
    const Period december{dec16 - 15 * 24 * hour - hour, dec16 + 23 * hour};
    ASSERT_EQ(w.period().from, december.from);
    EXPECT_FALSE(note->isVisible());

    const QString why = "The start, 17/12/2026, comes after the end, 16/12/2026.";
    // The end is still the 16th, so this start puts the range out of order. Neither field is put
    // right for the user; both are marked, since either could be the wrong one.
    from->setDate(QDate(2026, 12, 17));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), why);
    for (QDateEdit* edit : {from, to}) {
        EXPECT_EQ(edit->toolTip(), why);
        EXPECT_EQ(edit->accessibleDescription(), why);
        EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::red));
    }
    // The window keeps the last valid period apart from what the fields say. Were it taken from
    // the fields, the table would show another range than the user last saw accepted.
    EXPECT_EQ(w.period().from, december.from) << "the period shown stays";
    EXPECT_EQ(w.period().to, december.to);
    EXPECT_EQ(tableView(w, "sessionsView")->model()->rowCount(), 5);
    // A refresh must take neither the bad range nor the mark away: it reads the journal for the
    // period still shown.
    w.refresh(); // a journal read again meanwhile
    EXPECT_EQ(w.period().from, december.from);
    EXPECT_TRUE(note->isVisible());

    // Mending the other field makes it a range again, 17 to 20 December. The mark goes from both
    // fields, and the period begins at the midnight that opens the 17th, dec16 + 23 hours.
    to->setDate(QDate(2026, 12, 20));
    EXPECT_FALSE(note->isVisible());
    for (QDateEdit* edit : {from, to}) {
        EXPECT_TRUE(edit->toolTip().isEmpty());
        EXPECT_NE(edit->palette().color(QPalette::Text), QColor(Qt::red));
    }
    EXPECT_EQ(w.period().from, dec16 + 23 * hour);
    EXPECT_EQ(tableView(w, "sessionsView")->model()->rowCount(), 0);

    from->setDate(QDate(2026, 12, 21));
    ASSERT_TRUE(note->isVisible());
    periodSelect(w)->setCurrentIndex(static_cast<int>(PeriodChoice::Today));
    EXPECT_FALSE(note->isVisible()) << "another period is no range";
}

// The running session's duration and the total follow its seconds while the window is in view, as the
// main window's clock does, without the table being built anew; hidden or minimised, nothing ticks.
TEST_F(HistoryWindowTest, RunningSessionTicksWhileInView) {
    keepDay();
    HistoryWindow& w = open();
    // Found by its object name, so that the test can fire it by hand instead of waiting for real
    // seconds.
    QTimer* tick = w.findChild<QTimer*>("runningTick");
    ASSERT_TRUE(tick);
    QTableView* sessions = tableView(w, "sessionsView");
    const auto duration = [&] { return rows(*sessions)[3][3]; };
    const auto total = [&] { return test::label(w, "statusLine")->text(); };
    const auto elapse = [&](std::int64_t ms) {
        clock.advance(ms);
        // Stands for the passing of time: the clock moves, and the timer fires if it runs. A
        // stopped timer is left alone, which lets the test see that a hidden window stays as it
        // was. The signal is raised by name, since QTimer does not let others emit it.
        if (tick->isActive()) QMetaObject::invokeMethod(tick, "timeout");
    };
    EXPECT_FALSE(tick->isActive()) << "not shown yet";

    w.show();
    ASSERT_TRUE(tick->isActive());
    EXPECT_LE(tick->remainingTime(), 1000);
    sessions->selectRow(1);
    // A reset of the model would drop the selection and the place scrolled to. The tick therefore
    // has to change the cells in place, and this counts the resets to prove it.
    const QSignalSpy resets(sessions->model(), &QAbstractItemModel::modelReset);
    // Ten minutes and 65 seconds make 0:11:05. The total goes from 9300 to 9365 seconds, shown as
    // 2:36 with the odd seconds dropped and as 2.60 hours rounded; "Writing" has 3065 of them,
    // 32.7%.
    elapse(65'000);
    EXPECT_EQ(duration(), "0:11:05");
    EXPECT_EQ(total(), "Total: 2:36 (2.60 hours)");
    EXPECT_EQ(rows(*tableView(w, "totalsView"))[1], (Row{"Writing", "0:51", "0.85", "32.7%", ""}));
    EXPECT_TRUE(tick->isActive()) << "and on to the next second";
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(sessions->selectionModel()->isRowSelected(1)) << "the selection stays";

    w.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(tick->isActive()) << "minimised";
    // The clock goes on while the window is minimised, so the time is owed: the table stays at
    // 0:11:05 here and must jump to 0:12:05 on return, without waiting for a tick.
    elapse(60'000);
    EXPECT_EQ(duration(), "0:11:05");
    w.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(duration(), "0:12:05") << "up to date when it is back";
    EXPECT_TRUE(tick->isActive());

    w.hide();
    EXPECT_FALSE(tick->isActive()) << "hidden";
    elapse(60'000);
    w.show();
    EXPECT_EQ(duration(), "0:13:05");
    EXPECT_TRUE(tick->isActive());

    periodSelect(w)->setCurrentIndex(static_cast<int>(PeriodChoice::Yesterday));
    EXPECT_FALSE(tick->isActive()) << "the running session is not in the period shown";
    periodSelect(w)->setCurrentIndex(static_cast<int>(PeriodChoice::Today));
    EXPECT_TRUE(tick->isActive());
    session.stop();
    // The desk of these tests does not tell the window of the end, so the refresh is made by hand.
    // It is what finds the session ended and stops the timer.
    w.refresh(); // as the main window does when it keeps the end
    EXPECT_FALSE(tick->isActive()) << "nothing runs";
}

TEST_F(HistoryWindowTest, ExportOffersANameAfterThePeriod) {
    keepDay();
    HistoryWindow& w = open();
    QString offered;
    // Takes the place of the save dialog. It notes the name offered and returns an empty one,
    // which counts as cancelled, so no file is written in this test.
    w.askExportFile = [&](QWidget*, const QString& suggested) {
        offered = suggested;
        return QString();
    };
    const QLocale british(QLocale::English, QLocale::UnitedKingdom),
        american(QLocale::English, QLocale::UnitedStates);
    using P = PeriodChoice;
    const struct {
        P choice;
        const QLocale& locale;
        const char* name;
    } cases[] = {
        {P::Today, british, "orvanta-2026-12-16.csv"},
        {P::Yesterday, british, "orvanta-2026-12-15.csv"},
        {P::ThisWeek, british, "orvanta-2026-W51.csv"},
        {P::LastWeek, british, "orvanta-2026-W50.csv"},
        {P::ThisWeek, american, "orvanta-2026-12-13--2026-12-19.csv"}, // from Sunday: no ISO week
        {P::ThisMonth, british, "orvanta-2026-12.csv"},
        {P::LastMonth, british, "orvanta-2026-11.csv"},
    };
    for (const auto& c : cases) {
        // The locale goes first, because it decides the day on which the week chosen next begins.
        // The week of the 16th is 14 to 20 December for the British, ISO week 51, and 13 to 19
        // December for the Americans, which has no ISO number and is named by its days.
        w.setLocale(c.locale);
        periodSelect(w)->setCurrentIndex(static_cast<int>(c.choice));
        pushButton(w, "ExportBtn")->click();
        EXPECT_EQ(offered, QDir::homePath() + "/" + c.name) << c.name;
    }
    w.setLocale(british);
    periodSelect(w)->setCurrentIndex(static_cast<int>(P::CustomRange));
    // The range opens as last month, 1 to 30 November. With the end moved first it stays in order
    // at each step; a start of 1 December would come after the old end and be refused for the
    // moment.
    dateEdit(w, "toEdt")->setDate(QDate(2026, 12, 9));
    dateEdit(w, "fromEdt")->setDate(QDate(2026, 12, 1));
    pushButton(w, "ExportBtn")->click();
    EXPECT_EQ(offered, QDir::homePath() + "/orvanta-2026-12-01--2026-12-09.csv");
}

TEST_F(HistoryWindowTest, SessionOfAProjectThatLeftTheListCanBeCorrected) {
    keepDay();
    // Leaves a session in the journal whose title is in no project of the list. The dialog has to
    // offer that title all the same, or saving would move the session to another project.
    projects.erase(projects.begin() + 1); // Support
    HistoryWindow& w = open();
    tableView(w, "sessionsView")->selectRow(2);
    withDialog(pushButton(w, "ChangeBtn"), [&](SessionDialog& d) {
        EXPECT_EQ(d.projectSelect->currentText(), "Support");
        d.endEdt->setDateTime(local(16, 8, 20));
        d.OKBtn->click();
        EXPECT_FALSE(d.isVisible());
    });
    // The message after << is evaluated on failure, when the list has a first entry to show, so
    // the call of front() is sound on an empty list too.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().toStdString();
    const JournalRecord& changed = lastOf("00000000000000a3");
    EXPECT_EQ(changed.kind, RecordKind::Change);
    EXPECT_EQ(changed.title, "Support");
    EXPECT_EQ(changed.end->utc, dec16 + 7 * hour + 20 * 60);
    EXPECT_EQ(rows(*tableView(w, "sessionsView"))[2],
              (Row{"16/12/2026", "08:00", "08:20", "0:20:00", "Support", "mended"}));
}

// The dialog is wide enough for its title, and a refusal writes moments as the dialog's fields do.
TEST_F(HistoryWindowTest, SessionDialogShowsItsTitleWholeAndTheLocalesForms) {
    keepDay();
    HistoryWindow& w = open();
    QTableView* sessions = tableView(w, "sessionsView");
    const auto roomForTitle = [](const QWidget& d) {
        QFont bold = d.font();
        bold.setBold(true);
        // Measured in bold, the wider form a title bar may use, so the room asked for is enough in
        // either case.
        const QFontMetrics metrics(bold);
        // The title, and the icon and three buttons of a title bar, each a square of two lines.
        return metrics.horizontalAdvance(d.windowTitle()) + 4 * 2 * metrics.height();
    };
    withDialog(pushButton(w, "AddBtn"), [&](SessionDialog& d) {
        EXPECT_GE(d.width(), roomForTitle(d)) << d.windowTitle().toStdString();
        d.CancelBtn->click();
    });
    sessions->selectRow(2); // Support, 08:00 to 08:15
    withDialog(pushButton(w, "ChangeBtn"), [&](SessionDialog& d) {
        EXPECT_GE(d.width(), roomForTitle(d)) << d.windowTitle().toStdString();
        EXPECT_EQ(d.startEdt->text(), "16/12/2026 08:00:00");
        // 07:30 to 08:15 runs into "Writing", which lasts until 07:45. The refusal leaves the
        // dialog open, so the next try follows in the same one.
        d.startEdt->setDateTime(local(16, 7, 30));
        d.OKBtn->click();
        d.endEdt->setDateTime(local(16, 8, 30));
        // 23:00 to 08:30 covers both the night shift and "Writing"; the message names the earlier
        // one. Its end is written with the date because it falls on another day than the start,
        // unlike in the first message.
        d.startEdt->setDateTime(local(15, 23, 0));
        d.OKBtn->click();
        d.CancelBtn->click();
    });
    EXPECT_EQ(boxes.messages,
              (std::vector<QString>{
                  "It would overlap the session of \"Writing\" from 16/12/2026 07:00:00 to 07:45:00.",
                  "It would overlap the session of \"Night shift\" from 15/12/2026 23:30:00 to 16/12/2026 "
                  "01:30:00.",
              }));
}

TEST_F(HistoryWindowTest, AddRefusedThenCorrected) {
    keepDay();
    HistoryWindow& w = open();
    const std::size_t records = journal.own.size();
    bool keptOpen = false;
    withDialog(pushButton(w, "AddBtn"), [&](SessionDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Add session");
        // An ASSERT here leaves the lambda, not the test; withDialog then closes the dialog and
        // the checks below still run.
        ASSERT_EQ(d.projectSelect->count(), 2);
        EXPECT_EQ(d.projectSelect->itemText(1), "Support");
        d.projectSelect->setCurrentIndex(1);
        d.startEdt->setDateTime(local(16, 7, 50));
        // The end lies five minutes before the start. The refusal must leave the dialog open and
        // the journal as it was, which the next lines check.
        d.endEdt->setDateTime(local(16, 7, 45));
        d.OKBtn->click();
        keptOpen = d.isVisible();
        EXPECT_EQ(journal.own.size(), records);
        // Fits between "Writing", which ends at 07:45, and "Support", which begins at 08:00. The
        // 570 seconds show as 0:09:30, while the end column drops the half minute and says 07:59.
        d.endEdt->setDateTime(local(16, 7, 59, 30));
        d.OKBtn->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(boxes.messages, std::vector<QString>{"The end of a session must come after its start."});
    ASSERT_EQ(journal.own.size(), records + 1);
    const JournalRecord& added = journal.own.back();
    EXPECT_EQ(added.kind, RecordKind::Add);
    EXPECT_EQ(added.title, "Support");
    EXPECT_EQ(added.start.utc, dec16 + 6 * hour + 50 * 60);
    EXPECT_EQ(added.end->utc, dec16 + 6 * hour + 59 * 60 + 30);
    // One call for the one session added; the refused attempt before it made none.
    EXPECT_EQ(tableChanges, 1);
    EXPECT_EQ(rows(*tableView(w, "sessionsView"))[2],
              (Row{"16/12/2026", "07:50", "07:59", "0:09:30", "Support", "mended"}));
}

TEST_F(HistoryWindowTest, ChangeAnotherProject) {
    keepDay();
    HistoryWindow& w = open();
    tableView(w, "sessionsView")->selectRow(2);
    withDialog(pushButton(w, "ChangeBtn"), [&](SessionDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Change session");
        EXPECT_EQ(d.projectSelect->currentText(), "Support");
        EXPECT_EQ(d.startEdt->dateTime(), local(16, 8, 0));
        EXPECT_EQ(d.endEdt->dateTime(), local(16, 8, 15));
        EXPECT_TRUE(d.endEdt->isEnabled());
        d.projectSelect->setCurrentIndex(0);
        d.OKBtn->click();
    });
    EXPECT_TRUE(boxes.shown.empty());
    // Looked up by the session's name and not taken from the end of the journal: the new project
    // is that of the running session, so the record wanted need not be the last.
    const JournalRecord& changed = lastOf("00000000000000a3");
    EXPECT_EQ(changed.kind, RecordKind::Change);
    EXPECT_EQ(changed.title, "Writing");
    EXPECT_EQ(changed.start.utc, dec16 + 7 * hour);
    EXPECT_EQ(rows(*tableView(w, "sessionsView"))[2][4], "Writing");
    // The change fills the table again, so the window has to select the row of the same session
    // anew; otherwise the next key or button would have nothing to act on.
    EXPECT_TRUE(tableView(w, "sessionsView")->selectionModel()->isRowSelected(2))
        << "the session stays selected";
}

TEST_F(HistoryWindowTest, RunningSessionOnlyStartsEarlier) {
    keepDay();
    HistoryWindow& w = open();
    tableView(w, "sessionsView")->selectRow(3);
    withDialog(pushButton(w, "ChangeBtn"), [&](SessionDialog& d) {
        EXPECT_FALSE(d.endEdt->isEnabled());
        EXPECT_EQ(d.endEdt->text(), "running");
        EXPECT_FALSE(d.projectSelect->isEnabled());
        EXPECT_EQ(d.startEdt->maximumDateTime(), local(16, 9, 0));
        // The latest start allowed is the present one, 09:00, and the field pulls 09:30 back to
        // it. A running session can therefore gain time through this dialog but not lose any.
        d.startEdt->setDateTime(local(16, 9, 30));
        EXPECT_EQ(d.startEdt->dateTime(), local(16, 9, 0)) << "no later start";
        d.startEdt->setDateTime(local(16, 8, 55));
        d.OKBtn->click();
    });
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(journal.own.back().kind, RecordKind::Change);
    // The session goes on, so the record of the change has no end. The live session has to take
    // over the new start as well, or the two would disagree when it is stopped.
    EXPECT_FALSE(journal.own.back().end);
    EXPECT_EQ(session.startInstant().utc, dec16 + 7 * hour + 55 * 60);
    // Five minutes earlier on top of the ten that have passed gives 0:15:00, and the session still
    // counts as running.
    EXPECT_EQ(rows(*tableView(w, "sessionsView"))[3],
              (Row{"16/12/2026", "08:55", "running", "0:15:00", "Writing", "mended"}));
}

TEST_F(HistoryWindowTest, DeleteAsksFirst) {
    keepDay();
    HistoryWindow& w = open();
    EXPECT_FALSE(pushButton(w, "DeleteBtn")->isEnabled()) << "nothing selected";
    tableView(w, "sessionsView")->selectRow(1);
    EXPECT_TRUE(pushButton(w, "DeleteBtn")->isEnabled());
    const std::size_t records = journal.own.size();
    // The answers to the next two questions, in order: the first click is refused and must write
    // nothing, the second one deletes.
    boxes.answers = {false, true};
    pushButton(w, "DeleteBtn")->click();
    EXPECT_EQ(journal.own.size(), records);
    EXPECT_EQ(boxes.confirmations.back(),
              "Delete the session of \"Writing\" that started 16/12/2026 at 07:00?");
    pushButton(w, "DeleteBtn")->click();
    EXPECT_EQ(lastOf("00000000000000a2").kind, RecordKind::Delete);
    EXPECT_EQ(tableView(w, "sessionsView")->model()->rowCount(), 3);
    // The deleted row takes the selection with it. Were another row selected in its place, a
    // second click would aim at a session the user did not choose.
    EXPECT_FALSE(pushButton(w, "DeleteBtn")->isEnabled());
}

// What cannot be done to a session is greyed, and says why: the running session cannot be deleted, one
// running on another computer can be neither changed nor deleted. The table's keys say why in a box,
// without asking first.
TEST_F(HistoryWindowTest, WhatCannotBeDoneIsGreyedWithItsReason) {
    keepDay();
    // A start without an end in another machine's journal: a session still running there. At
    // 05:00Z it is 06:00 in Berlin, so it sorts in as row 1 and moves the session running here to
    // row 4.
    journal.others.push_back({dec16 + 5 * hour,
                              RecordKind::Start,
                              "00000000000000b9",
                              {dec16 + 5 * hour, 0},
                              std::nullopt,
                              0,
                              0,
                              "Laptop"});
    HistoryWindow& w = open();
    QTableView* sessions = tableView(w, "sessionsView");
    ASSERT_EQ(rows(*sessions)[4][4], "Writing");
    ASSERT_EQ(rows(*sessions)[1][4], "Laptop");
    // The table's own actions serve as its menu. A text that is not found gives a null pointer,
    // which the ASSERT in the loop stops before it is used.
    const auto menuItem = [&](const QString& text) {
        const QList<QAction*> items = sessions->actions();
        const auto found =
            std::find_if(items.begin(), items.end(), [&](QAction* a) { return a->text() == text; });
        return found == items.end() ? nullptr : *found;
    };
    const QString running = "A running session cannot be deleted; stop it first.";
    const QString elsewhere = "That session is still running on another computer.";
    const struct {
        const char* name;
        int row;
        QString change, remove; // why not; empty: offered
    } cases[] = {
        {"ended", 2, "", ""},
        {"running here", 4, "", running},
        {"running on another computer", 1, elsewhere, elsewhere},
    };
    for (const auto& c : cases) {
        sessions->selectRow(c.row);
        // The button and the menu entry of one deed must agree, so both are checked against the
        // same reason. An empty reason asks for an enabled button with no tooltip.
        for (const auto& [button, item, why] :
             {std::tuple{"ChangeBtn", "Change…", c.change}, std::tuple{"DeleteBtn", "Delete", c.remove}}) {
            EXPECT_EQ(pushButton(w, button)->isEnabled(), why.isEmpty()) << c.name << " " << button;
            EXPECT_EQ(pushButton(w, button)->toolTip(), why) << c.name << " " << button;
            EXPECT_EQ(pushButton(w, button)->accessibleDescription(), why) << c.name << " " << button;
            ASSERT_TRUE(menuItem(item)) << item;
            EXPECT_EQ(menuItem(item)->isEnabled(), why.isEmpty()) << c.name << " " << item;
        }
    }

    const std::size_t records = journal.own.size();
    sessions->selectRow(4);
    // A click on a disabled button does nothing, so this line adds no message. The three expected
    // below come from the three keys: one Delete on the session running here, then Return and
    // Delete on the one running elsewhere.
    pushButton(w, "DeleteBtn")->click();
    QTest::keyClick(sessions, Qt::Key_Delete);
    sessions->selectRow(1);
    QTest::keyClick(sessions, Qt::Key_Return);
    QTest::keyClick(sessions, Qt::Key_Delete);
    // The reason is looked at before the question is put; in the other order the user would
    // confirm a deletion and then be told that it cannot be done.
    EXPECT_TRUE(boxes.confirmations.empty()) << "nothing asks what is then refused";
    EXPECT_EQ(boxes.messages, (std::vector<QString>{running, elsewhere, elsewhere}));
    EXPECT_EQ(journal.own.size(), records);

    // The running session's dialog greys its project and its end, and says why.
    sessions->selectRow(4);
    withDialog(pushButton(w, "ChangeBtn"), [&](SessionDialog& d) {
        EXPECT_FALSE(d.projectSelect->isEnabled());
        EXPECT_EQ(d.projectSelect->toolTip(),
                  "The project of a running session cannot be changed; stop it first.");
        EXPECT_EQ(d.endEdt->toolTip(), "A running session has no end yet; stop it first.");
        d.CancelBtn->click();
    });
    // An ended session in turn: its project can be chosen, and no reason is left behind as a
    // tooltip.
    sessions->selectRow(2);
    withDialog(pushButton(w, "ChangeBtn"), [&](SessionDialog& d) {
        EXPECT_TRUE(d.projectSelect->isEnabled());
        EXPECT_TRUE(d.projectSelect->toolTip().isEmpty());
        d.CancelBtn->click();
    });
}

TEST_F(HistoryWindowTest, KeysOnTheSessionsTable) {
    keepDay();
    HistoryWindow& w = open();
    QTableView* sessions = tableView(w, "sessionsView");
    const std::size_t records = journal.own.size();

    QTest::keyClick(sessions, Qt::Key_Delete);
    EXPECT_TRUE(boxes.confirmations.empty()) << "nothing selected";
    sessions->selectRow(1);
    // The session stays selected while the key goes to the other table, so this shows that the key
    // belongs to the sessions table and not to the whole window.
    QTest::keyClick(tableView(w, "totalsView"), Qt::Key_Delete);
    EXPECT_TRUE(boxes.confirmations.empty()) << "a total is no session";

    // Delete asks first, as the button does.
    boxes.answers = {false, true};
    QTest::keyClick(sessions, Qt::Key_Delete);
    EXPECT_EQ(boxes.confirmations,
              std::vector<QString>{"Delete the session of \"Writing\" that started 16/12/2026 at 07:00?"});
    EXPECT_EQ(journal.own.size(), records);
    QTest::keyClick(sessions, Qt::Key_Delete);
    EXPECT_EQ(lastOf("00000000000000a2").kind, RecordKind::Delete);
    EXPECT_EQ(sessions->model()->rowCount(), 3);

    // Return, and Enter on the keypad, change the selected session.
    const struct {
        const char* name;
        Qt::Key key;
        // Enter on the keypad comes with the keypad modifier, so a handler that asks for no
        // modifiers at all would miss it.
        Qt::KeyboardModifiers modifiers;
        int row;
        QDateTime start;
    } enters[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, 1, local(16, 8, 0)},
        {"Enter on the keypad", Qt::Key_Enter, Qt::KeypadModifier, 0, local(15, 23, 30)},
    };
    for (const auto& c : enters) {
        sessions->selectRow(c.row);
        withDialog([&] { QTest::keyClick(sessions, c.key, c.modifiers); },
                   [&](SessionDialog& d) {
                       EXPECT_EQ(d.windowTitle(), "Change session") << c.name;
                       EXPECT_EQ(d.startEdt->dateTime(), c.start) << c.name;
                       d.CancelBtn->click();
                   });
    }
    // `shown` gathers what any of the boxes displayed, so this also proves that the keys brought
    // up no error and no refusal.
    EXPECT_EQ(boxes.shown.size(), 2u) << "the two questions of the deletion, nothing more";
}

TEST_F(HistoryWindowTest, JournalErrorsGoToTheErrorBox) {
    keepDay();
    HistoryWindow& w = open();
    // Set after keepDay, whose running session still had to be written. From here on each append
    // fails.
    journal.failing = true;
    withDialog(pushButton(w, "AddBtn"), [&](SessionDialog& d) {
        // 05:00 to 06:00 is free of other sessions, so the store is the one thing that can refuse
        // it.
        d.startEdt->setDateTime(local(16, 5, 0));
        d.endEdt->setDateTime(local(16, 6, 0));
        d.OKBtn->click();
        EXPECT_TRUE(d.isVisible()) << "the user may try again or cancel";
        d.CancelBtn->click();
    });
    tableView(w, "sessionsView")->selectRow(0);
    // No answer is queued, and the second "Disk full." shows that the question counted as
    // confirmed and the deletion got as far as the store.
    pushButton(w, "DeleteBtn")->click();
    EXPECT_EQ(boxes.errors, (std::vector<QString>{"Disk full.", "Disk full."}));
    // The project table must not move when the record could not be written, or its totals would no
    // longer match the journal.
    EXPECT_EQ(tableChanges, 0);
}

TEST_F(HistoryWindowTest, ExportWritesThePeriodShown) {
    keepDay();
    HistoryWindow& w = open();
    QString offered;
    QString path = QString::fromStdString(dir / "day.csv");
    w.askExportFile = [&](QWidget*, const QString& suggested) {
        offered = suggested;
        return path;
    };
    pushButton(w, "ExportBtn")->click();
    EXPECT_EQ(offered, QDir::homePath() + "/orvanta-2026-12-16.csv");
    // Seconds and hours are those within the period, and the whole session stands in a column of
    // its own: 5400 and 7200 for the night shift. The running session has both ends empty and its
    // ten minutes so far.
    EXPECT_EQ(
        test::readFile(dir / "day.csv"),
        "Project,Start (UTC),End (UTC),Start (local),End (local),Seconds,Hours,Seconds (whole session),"
        "Session\r\n"
        // These names share all but their last digit, so their short names are whole.
        "Night shift,2026-12-15T22:30:00Z,2026-12-16T00:30:00Z,2026-12-15 23:30:00,2026-12-16 01:30:00,"
        "5400,1.50,7200,00000000000000a1\r\n"
        "Writing,2026-12-16T06:00:00Z,2026-12-16T06:45:00Z,2026-12-16 07:00:00,2026-12-16 07:45:00,2400,"
        "0.67,2400,00000000000000a2\r\n"
        "Support,2026-12-16T07:00:00Z,2026-12-16T07:15:00Z,2026-12-16 08:00:00,2026-12-16 08:15:00,900,"
        "0.25,900,00000000000000a3\r\n"
        "Writing,2026-12-16T08:00:00Z,,2026-12-16 09:00:00,,600,0.17,600," +
            journal.own.back().session.substr(0, 8) + "\r\n");
    EXPECT_TRUE(boxes.shown.empty());

    path.clear(); // cancelled
    pushButton(w, "ExportBtn")->click();
    // The whole folder is compared, so a file left by the cancelled export under any name would
    // show.
    EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{"day.csv"});

    path = QString::fromStdString(dir / "missing/day.csv");
    pushButton(w, "ExportBtn")->click();
    EXPECT_EQ(boxes.errors, std::vector<QString>{"Invalid filename."});
}

TEST_F(HistoryWindowTest, ExportGivesANameWithoutSuffixCsv) {
    keepDay();
    HistoryWindow& w = open();
    std::string typed;
    // Reads `typed` through a reference at each call, so each case just sets it anew before the
    // click.
    w.askExportFile = [&](QWidget*, const QString&) { return QString::fromStdString(dir / typed); };
    std::filesystem::create_directories(dir / "v1.2");
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {
        {"day", "day.csv"},           {"day.txt", "day.txt"}, {"day.CSV", "day.CSV"}, {"day.", "day."},
        {".day", ".day.csv"},         // a hidden file's leading dot starts no suffix
        {"v1.2/day", "v1.2/day.csv"}, // nor does a folder's dot
    };
    for (const auto& c : cases) {
        typed = c.typed;
        pushButton(w, "ExportBtn")->click();
        EXPECT_EQ(test::readFile(dir / c.written).substr(0, 8), "Project,") << c.typed;
        // True for the cases that were given the suffix. The content must then be under the new
        // name alone, with no second file under the name typed.
        if (typed != c.written) {
            EXPECT_FALSE(std::filesystem::exists(dir / c.typed)) << c.typed;
        }
    }
    EXPECT_TRUE(boxes.shown.empty());

    // The save dialog asked about replacing "day", not "day.csv".
    test::writeFile(dir / "day.csv", "kept\n");
    typed = "day";
    boxes.answers = {false, true};
    pushButton(w, "ExportBtn")->click();
    // The window asks for itself because it changed the name after the save dialog had closed. A
    // refusal must leave the old content in place.
    EXPECT_EQ(boxes.confirmations, std::vector<QString>{"\"day.csv\" already exists. Replace it?"});
    EXPECT_EQ(test::readFile(dir / "day.csv"), "kept\n");
    pushButton(w, "ExportBtn")->click();
    EXPECT_EQ(test::readFile(dir / "day.csv").substr(0, 8), "Project,");
    test::writeFile(dir / "day.csv", "kept\n");
    // The name is used as typed, so no third question may come, though the file exists: asking
    // twice about one file would be the result.
    typed = "day.csv";
    pushButton(w, "ExportBtn")->click();
    EXPECT_EQ(boxes.confirmations.size(), 2u) << "the name as typed was the dialog's to ask about";
    EXPECT_EQ(test::readFile(dir / "day.csv").substr(0, 8), "Project,");
}

TEST_F(HistoryWindowTest, CopyTakesTheTableShown) {
    keepDay();
    HistoryWindow& w = open();
    QClipboard& clipboard = *QGuiApplication::clipboard();
    // Columns are parted by tabs and rows by line breaks, with the headings first. An empty note
    // leaves its tab at the end of the row, so each row has the same number of columns.
    const QString sessions =
        "Date\tStart\tEnd\tDuration\tProject\tNote\n"
        "15/12/2026\t23:30\t16/12/2026 01:30\t2:00:00 (1:30:00 in this period)\tNight shift\t\n"
        "16/12/2026\t07:00\t07:45\t0:40:00\tWriting\tcut off\n"
        "16/12/2026\t08:00\t08:15\t0:15:00\tSupport\tmended\n"
        "16/12/2026\t09:00\trunning\t0:10:00\tWriting\t\n";
    // The fifth column of the totals carries a number but no text and is left out of the copy,
    // heading included.
    const QString totals = "Project\tHours\tDecimal hours\tShare\n"
                           "Night shift\t1:30\t1.50\t58.1%\n"
                           "Writing\t0:50\t0.83\t32.3%\n"
                           "Support\t0:15\t0.25\t9.7%\n";
    pushButton(w, "CopyBtn")->click();
    EXPECT_EQ(clipboard.text(), sessions);
    test::child<QTabWidget>(w, "pages")->setCurrentIndex(1);
    pushButton(w, "CopyBtn")->click();
    EXPECT_EQ(clipboard.text(), totals);

    // Ctrl+C copies the table that has the keyboard.
    clipboard.clear();
    // The page shown is still the totals, so getting the sessions here proves that the key goes by
    // its table and not by the page, as the button does.
    QTest::keyClick(tableView(w, "sessionsView"), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), sessions);
    QTest::keyClick(tableView(w, "totalsView"), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), totals);
}

TEST_F(HistoryWindowTest, SizeIsKeptForTheNextWindow) {
    // The size the window may fill, without bars and docks. The cases that expect 720 by 480 need
    // at least 800 by 560 of it, since the default leaves a margin.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const struct {
        const char* name;
        const char* file; // nullptr: none
        QSize size;
    } cases[] = {
        {"no file", nullptr, {720, 480}},
        {"kept", "[History]\r\nWidth=610\r\nHeight=330\r\n", {610, 330}},
        {"among other lines", "; note\n[Other]\nWidth=1\n[history]\nheight = 340\nwidth=620\n", {620, 340}},
        {"not a number", "[History]\r\nWidth=wide\r\nHeight=330\r\n", {720, 480}},
        {"one missing", "[History]\r\nWidth=610\r\n", {720, 480}},
        {"none", "[History]\r\nWidth=0\r\nHeight=330\r\n", {720, 480}},
        {"larger than the screen", "[History]\r\nWidth=100000\r\nHeight=100000\r\n", screen},
        {"not text", "\xFF\xFE[History]\r\nWidth=\xFF\r\nHeight=\x1A\r\n", {720, 480}},
    };
    for (const auto& c : cases) {
        // Takes away the file of the case before, so that "no file" means what it says wherever it
        // stands in the table.
        std::remove(sizeFile().c_str());
        if (c.file) test::writeFile(sizeFile(), c.file);
        EXPECT_EQ(open().size(), c.size) << c.name;
    }

    std::remove(sizeFile().c_str());
    HistoryWindow& w = open();
    w.show();
    w.resize(650, 370);
    // The file is written by the closing, and the next window reads it when it is made, so the
    // close must come before the second open().
    w.close();
    EXPECT_EQ(test::readFile(sizeFile()), "[History]\r\nWidth=650\r\nHeight=370\r\n");
    EXPECT_EQ(open().size(), QSize(650, 370));
}

// The test clock with the system's time-zone rules, for the hour a clock change repeats.
class ZoneClock : public test::TestClock {
public:
    // Replaces the one fixed offset of the test clock with the rules of the zone in force, so two
    // moments of a day can have different offsets. What time it is now still comes from the test
    // clock.
    Instant instantAt(std::int64_t utc) const override { return system_.instantAt(utc); }
    LocalDateTime localAt(std::int64_t utc) const override { return system_.localAt(utc); }

private:
    SystemClock system_;
};

TEST(SessionDialogClock, TimesInTheRepeatedHourKeepTheirInstants) {
    const ScopedZone zone("Europe/Berlin");
    constexpr std::int64_t oct25 =
        1792886400; // 2026-10-25T00:00:00Z; at 01:00Z clocks go from 03:00 to 02:00
    ZoneClock clock;
    clock.setLocal({2026, 10, 26, 12, 0, 0, 0}); // the local time of the test clock is taken as UTC
    test::IsoMomentTexts texts;
    test::MemoryJournal journal;
    test::FakeBoxes boxes;
    // "A" starts with the 5800 seconds of the session below, so that moving the session leaves it
    // with exactly 0 and gives them to "B".
    Projects projects{{"A", 0, 5800, 1}, {"B", 0, 0, 0}};
    Desk desk{journal};
    LoggingSession session{projects, desk, clock, texts};
    History history{projects, session, journal, clock, [] {}};
    // From 02:20 summer time to 02:56:40 winter time.
    const std::int64_t start = oct25 + 20 * 60, end = oct25 + hour + 56 * 60 + 40;
    journal.own.push_back({end,
                           RecordKind::End,
                           "00000000000000c1",
                           {start, 7200},
                           Instant{end, 3600},
                           5800,
                           std::nullopt,
                           "A"});
    const std::vector<Session> sessions = history.sessions();
    ASSERT_EQ(sessions.size(), 1u);

    // Only the project changed: the instants are the session's own, and its seconds go along whole.
    SessionDialog change(history, boxes, &sessions[0]);
    change.projectSelect->setCurrentIndex(1);
    // Saving must not turn the untouched fields back into instants. 02:56:40 happens twice that
    // night, and its first reading, 00:56:40Z, is an hour before the session's real end.
    change.OKBtn->click();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.shown.front().toStdString();
    EXPECT_EQ(journal.own.back().start.utc, start);
    EXPECT_EQ(journal.own.back().end->utc, end);
    EXPECT_EQ(projects[0].used, 0);
    EXPECT_EQ(projects[1].used, 5800);

    // A time typed in the repeated hour is its first instant, in summer time.
    SessionDialog add(history, boxes, nullptr);
    add.startEdt->setDateTime({QDate(2026, 10, 25), QTime(2, 5, 0), Qt::UTC});
    add.endEdt->setDateTime({QDate(2026, 10, 25), QTime(2, 10, 0), Qt::UTC});
    add.OKBtn->click();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.shown.front().toStdString();
    // 02:05 in summer time is 00:05Z. Read as winter time it would be 01:05Z, in the middle of the
    // session above, and would be refused as an overlap.
    EXPECT_EQ(journal.own.back().start.utc, oct25 + 5 * 60);
    EXPECT_EQ(journal.own.back().end->utc, oct25 + 10 * 60);
}

TEST(HistorySize, FitsTheScreen) {
    const struct {
        const char* name;
        std::optional<QSize> kept;
        QSize available;
        QSize size;
    } cases[] = {
        {"default on a large screen", std::nullopt, {1920, 1050}, {720, 480}},
        {"default with just its margin", std::nullopt, {800, 560}, {720, 480}},
        {"default on a small screen", std::nullopt, {640, 456}, {560, 376}},
        {"default on a narrow screen", std::nullopt, {600, 1000}, {520, 480}},
        {"kept", QSize(1500, 900), {1920, 1050}, {1500, 900}},
        {"kept smaller than the default", QSize(300, 200), {1920, 1050}, {300, 200}},
        {"kept larger than the screen", QSize(3000, 2000), {1280, 770}, {1280, 770}},
    };
    // The default keeps a margin of 80 in each direction and shrinks in each on its own: 640 by
    // 456 gives 560 by 376, and 600 by 1000 gives 520 by 480. A kept size gets no margin and is
    // cut to the space available.
    for (const auto& c : cases) EXPECT_EQ(firstHistorySize(c.kept, c.available), c.size) << c.name;
}

} // namespace
} // namespace orvanta
