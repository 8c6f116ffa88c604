#pragma once
// The project record, the project table, and their form in the data file: two CR LF lines per project,
// the title and then "allocated used sessions".

#include "model/text_io.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

// A project's name in the ledgers of a shared data folder (see table_ledger.h), 16 hexadecimal digits
// there; 0 for none yet.
using ProjectKey = std::uint64_t;

// One project or activity. Durations are whole seconds; an `allocated` below 1 means no estimate.
// The title is a byte string, kept byte for byte as read or typed.
struct projectDef {
    std::string title;
    std::int32_t allocated = 0;
    std::int32_t used = 0;
    std::int32_t sessions = 0;
    ProjectKey key = 0; // not in the data file

    // The record as the data file holds it: the key aside.
    friend bool operator==(const projectDef& a, const projectDef& b) {
        return a.title == b.title && a.allocated == b.allocated && a.used == b.used &&
               a.sessions == b.sessions;
    }
};

// The project table; row i of the project list shows entry i.
using Projects = std::vector<projectDef>;

// Several projects may share a title; a project is then named by its title and its place among them in
// the table, from 1. The row of the project titled `title` at `place`; none when the table has none.
std::optional<std::size_t> rowOfProject(const Projects& projects, const std::string& title,
                                        std::int32_t place = 1);
// The place of the project in `row` among the projects of its title, from 1.
std::int32_t placeOf(const Projects& projects, std::size_t row);

// Reads one record's two lines. Throws IOError 106 ("Invalid numeric input") once the number line has
// been read when one of its numbers is not an integer; a read failure of the source propagates.
void readProject(projectDef& record, TextReader& in);

// Writes one record's two lines, each ending in CR LF.
void writeProject(const projectDef& record, TextWriter& out);

// Reads records until the end of the data and appends each one that was read completely; after a
// failure the records read before it stay in `projects` and the error propagates.
void readProjects(TextReader& in, Projects& projects);

// One record written in place of the table's own: the running session's project as a stop would
// leave it, while the session goes on.
struct RecordOverride {
    std::size_t index;
    projectDef record;
    std::string session{}; // the running session's name in the journal
};

void writeProjects(const Projects& projects, TextWriter& out, const RecordOverride* override = nullptr);

} // namespace orvanta
