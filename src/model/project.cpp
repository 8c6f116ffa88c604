/*
 * Turns the project table into the data file's text and back, one record at a time, and finds
 * projects by title and place. placeOf and rowOfProject undo each other, both counting rows from
 * the top.
 */
#include "model/project.h"

#include "model/errors.h"

namespace orvanta {

std::optional<std::size_t> rowOfProject(const Projects& projects, const std::string& title,
                                        std::int32_t place) {
    // `place` counts down at each match: from 2, the second row with the title ends the search; a
    // place below 1 finds none.
    for (std::size_t row = 0; row < projects.size() && place > 0; ++row)
        if (projects[row].title == title && --place == 0) return row;
    return std::nullopt;
}

std::int32_t placeOf(const Projects& projects, std::size_t row) {
    std::int32_t place = 1;
    for (std::size_t before = 0; before < row; ++before)
        if (projects[before].title == projects[row].title) ++place;
    return place;
}

void readProject(projectDef& record, TextReader& in) {
    in.readLine(record.title);
    bool valid = in.readInt(record.allocated);
    // The read stands left of && so that it runs even after a failed one.
    valid = in.readInt(record.used) && valid;
    valid = in.readInt(record.sessions) && valid;
    in.skipLine();
    if (!valid) throw IOError(ioc::InvalidNumericInput);
}

void writeProject(const projectDef& record, TextWriter& out) {
    out.put(record.title);
    out.put(crlf);
    out.put(record.allocated);
    out.put(' ');
    out.put(record.used);
    out.put(' ');
    out.put(record.sessions);
    out.put(crlf);
}

void readProjects(TextReader& in, Projects& projects) {
    projectDef record;
    while (!in.atEnd()) {
        readProject(record, in);
        projects.push_back(std::move(record));
        // The move leaves the title unspecified, so each record starts again from the defaults.
        record = projectDef{};
    }
}

void writeProjects(const Projects& projects, TextWriter& out, const RecordOverride* override) {
    for (std::size_t i = 0; i < projects.size(); ++i)
        writeProject(override && override->index == i ? override->record : projects[i], out);
}

} // namespace orvanta
