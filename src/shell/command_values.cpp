/*
 * Packs command results into nested QVariant maps and lists, unpacks them again, and converts
 * outside arguments between bytes and QString without losing bytes. A request enters through
 * carryOut, which finds the command, performs it and gives the result to valueOf; a receiver
 * passes that value to resultOf with the kind of answer it expects. Each writer and its reader
 * agree only through their key strings, so a key changed in one must change in the other. Readers
 * do not refuse incomplete values: a missing entry becomes a default. Nothing is kept between
 * calls.
 */
#include "shell/command_values.h"

#include "model/title_text.h"

#include <variant>

namespace orvanta {

namespace {

// For titles and other stored strings, which need not be UTF-8: titleAsUtf8 runs first because
// fromStdString takes its input as UTF-8.
QString text(const std::string& bytes) {
    return QString::fromStdString(titleAsUtf8(bytes));
}

// An absent entry is an invalid QVariant and gives an empty string. This is plain UTF-8 and does
// not turn kept bytes back as argumentBytes does, so it suits values, not arguments.
std::string bytes(const QVariant& value) {
    return value.toString().toStdString();
}

// Gives 0 when the key is absent or its value does not convert, so a caller that must tell
// "absent" from 0 has to ask contains() first, as logOf does for "end".
qint64 number(const QVariantMap& map, const char* key) {
    return map.value(QLatin1String(key)).toLongLong();
}

std::int32_t number32(const QVariantMap& map, const char* key) {
    return static_cast<std::int32_t>(map.value(QLatin1String(key)).toLongLong());
}

// Lines of text, such as the names of files that could not be read, as a list of strings and back.
QStringList texts(const std::vector<std::string>& lines) {
    QStringList list;
    for (const std::string& line : lines) list.append(text(line));
    return list;
}

std::vector<std::string> byteStrings(const QVariant& value) {
    std::vector<std::string> lines;
    for (const QString& line : value.toStringList()) lines.push_back(line.toStdString());
    return lines;
}

// Where bytes that are not valid UTF-8 are held in an argument's text: U+DC80 to U+DCFF.
constexpr char16_t keptByte = 0xDC00;

} // namespace

QString argumentText(std::string_view bytes) {
    QString text;
    // Enough for any input: a UTF-8 sequence of one to three bytes becomes one UTF-16 unit, one of
    // four bytes becomes two, and a kept byte becomes one.
    text.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A run of valid UTF-8 as it is, then one byte that is not part of any.
        std::size_t end = at;
        // Moves `end` over whole sequences until the input ends or a length of 0 marks a byte that
        // starts none. Each outer pass then takes a run, a stray byte or both, so the loop ends.
        // The bytes 61 FF 62 give "a" and U+DCFF in the first pass and "b" in the second.
        while (end < bytes.size()) {
            const std::size_t length = utf8SequenceLength(bytes.substr(end));
            if (length == 0) break;
            end += length;
        }
        text += QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(end - at));
        // When the run reached the end of the input there is no stray byte to keep, and reading
        // bytes[end] would go past the view.
        if (end < bytes.size()) text += QChar(keptByte + static_cast<unsigned char>(bytes[end++]));
        at = end;
    }
    return text;
}

std::string argumentBytes(const QString& argument) {
    std::string bytes;
    // Only a first guess: one unit can need up to three bytes, and the string then grows.
    bytes.reserve(static_cast<std::size_t>(argument.size()));
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const char16_t unit = argument.at(i).unicode();
        // Pairs must be tested before kept bytes, because the second half of a real pair can lie
        // in the same range: U+1F480 is D83D DC80, and its DC80 alone would come out as the byte
        // 80. The ++i below consumes that second half.
        if (QChar::isHighSurrogate(unit) && i + 1 < argument.size() &&
            QChar::isLowSurrogate(argument.at(i + 1).unicode())) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, argument.at(++i).unicode()));
        } else if (unit >= keptByte + 0x80 && unit <= keptByte + 0xFF) {
            bytes += static_cast<char>(unit - keptByte);
        } else {
            // A surrogate that is neither paired nor a kept byte has no UTF-8 form, so U+FFFD
            // stands in for it. argumentText does not produce one; a QString from elsewhere can.
            appendUtf8(bytes, QChar::isSurrogate(unit) ? char32_t{0xFFFD} : char32_t{unit});
        }
    }
    return bytes;
}

bool isText(const QString& argument) {
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const char16_t unit = argument.at(i).unicode();
        if (!QChar::isSurrogate(unit)) continue;
        if (!QChar::isHighSurrogate(unit) || i + 1 == argument.size() ||
            !QChar::isLowSurrogate(argument.at(i + 1).unicode()))
            return false; // a kept byte, or a half of a pair
        // Steps over the low half of the pair just accepted; seen by itself in the next round it
        // would count as unpaired and make valid text fail.
        ++i;
    }
    return true;
}

std::string titleFromOutside(const QString& argument) {
    std::string title = argumentBytes(argument);
    // The length 4 is given because the set contains a NUL: without it the view would end there
    // and hold only CR and LF. The test runs on the bytes, after kept ones are restored.
    if (title.find_first_of(std::string_view("\r\n\0\x1a", 4)) != std::string::npos)
        throw CommandError(CommandFailure::Usage, "a title cannot contain a CR, LF, NUL or byte 26");
    return title;
}

QVariantMap statusValue(const ProgramStatus& status) {
    return {{QStringLiteral("running"), status.running},
            {QStringLiteral("project"), text(status.project)},
            {QStringLiteral("seconds"), status.seconds},
            {QStringLiteral("used"), status.used},
            {QStringLiteral("estimate"), status.estimate}};
}

// An empty map gives a status that is not running, with an empty project and zeros.
ProgramStatus statusOf(const QVariantMap& value) {
    ProgramStatus status;
    status.running = value.value(QStringLiteral("running")).toBool();
    status.project = bytes(value.value(QStringLiteral("project")));
    status.seconds = number32(value, "seconds");
    status.used = number32(value, "used");
    status.estimate = number32(value, "estimate");
    return status;
}

QVariantList projectsValue(const ProjectListing& list) {
    QVariantList rows;
    rows.reserve(static_cast<qsizetype>(list.projects.size()));
    int row = 0;
    for (const projectDef& project : list.projects) {
        // Only these fields travel. A project's key is not among them, so rows read back by
        // projectListingOf cannot be matched by key.
        rows.append(QVariantMap{{QStringLiteral("title"), text(project.title)},
                                {QStringLiteral("estimate"), project.allocated},
                                {QStringLiteral("used"), project.used},
                                {QStringLiteral("sessions"), project.sessions},
                                {QStringLiteral("running"), row++ == list.runningRow}});
    }
    return rows;
}

// The running row is found by position: the size before the push is the index the item is about to
// get, so a flag on the third item gives 2. With no flag runningRow stays -1; with several, the
// last one counts.
ProjectListing projectListingOf(const QVariantList& value) {
    ProjectListing list;
    list.projects.reserve(static_cast<std::size_t>(value.size()));
    for (const QVariant& item : value) {
        const QVariantMap map = item.toMap();
        if (map.value(QStringLiteral("running")).toBool())
            list.runningRow = static_cast<int>(list.projects.size());
        list.projects.push_back({bytes(map.value(QStringLiteral("title"))), number32(map, "estimate"),
                                 number32(map, "used"), number32(map, "sessions")});
    }
    return list;
}

QVariantMap reportValue(const ReportResult& report) {
    QVariantList rows;
    for (const ReportRow& row : report.rows)
        rows.append(QVariantMap{{QStringLiteral("label"), QString::fromStdString(row.label)},
                                {QStringLiteral("project"), text(row.title)},
                                {QStringLiteral("seconds"), static_cast<qint64>(row.seconds)}});
    return {{QStringLiteral("from"), QString::fromStdString(report.from)},
            {QStringLiteral("to"), QString::fromStdString(report.to)},
            {QStringLiteral("by"), QString::fromStdString(std::string(reportByName(report.by)))},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("unreadable"), texts(report.unreadable)}};
}

ReportResult reportOf(const QVariantMap& value) {
    ReportResult report;
    report.from = bytes(value.value(QStringLiteral("from")));
    report.to = bytes(value.value(QStringLiteral("to")));
    // The grouping travels by name; a missing or unknown name falls back to ReportBy::Project
    // instead of failing.
    report.by =
        reportByNamed(value.value(QStringLiteral("by")).toString().toStdString()).value_or(ReportBy::Project);
    for (const QVariant& item : value.value(QStringLiteral("rows")).toList()) {
        const QVariantMap map = item.toMap();
        report.rows.push_back({bytes(map.value(QStringLiteral("label"))),
                               bytes(map.value(QStringLiteral("project"))), number(map, "seconds")});
    }
    report.unreadable = byteStrings(value.value(QStringLiteral("unreadable")));
    return report;
}

QVariantMap logValue(const LogResult& log) {
    QVariantList sessions;
    for (std::size_t i = 0; i < log.sessions.size(); ++i) {
        const Session& session = log.sessions[i];
        // `names` runs parallel to `sessions`; if it is shorter, the short name is sent empty,
        // which keeps the index in range.
        QVariantMap map{{QStringLiteral("session"), QString::fromStdString(session.name)},
                        {QStringLiteral("shortName"),
                         QString::fromStdString(i < log.names.size() ? log.names[i] : std::string())},
                        {QStringLiteral("project"), text(session.title)},
                        {QStringLiteral("start"), static_cast<qint64>(session.start.utc)},
                        {QStringLiteral("startOffset"), session.start.offset},
                        {QStringLiteral("seconds"), session.seconds},
                        {QStringLiteral("running"), !session.end},
                        {QStringLiteral("cut"), session.cut},
                        {QStringLiteral("mended"), session.mended}};
        // A session without an end sends neither key. Their absence is what logOf goes by; it does
        // not read "running", which is there for other readers of the value.
        if (session.end) {
            map.insert(QStringLiteral("end"), static_cast<qint64>(session.end->utc));
            map.insert(QStringLiteral("endOffset"), session.end->offset);
        }
        sessions.append(map);
    }
    return {{QStringLiteral("from"), QString::fromStdString(log.from)},
            {QStringLiteral("to"), QString::fromStdString(log.to)},
            {QStringLiteral("periodFrom"), static_cast<qint64>(log.period.from)},
            {QStringLiteral("periodTo"), static_cast<qint64>(log.period.to)},
            {QStringLiteral("now"), static_cast<qint64>(log.now)},
            {QStringLiteral("sessions"), sessions},
            {QStringLiteral("unreadable"), texts(log.unreadable)}};
}

LogResult logOf(const QVariantMap& value) {
    LogResult log;
    log.from = bytes(value.value(QStringLiteral("from")));
    log.to = bytes(value.value(QStringLiteral("to")));
    log.period = {number(value, "periodFrom"), number(value, "periodTo")};
    log.now = number(value, "now");
    for (const QVariant& item : value.value(QStringLiteral("sessions")).toList()) {
        const QVariantMap map = item.toMap();
        Session session;
        session.name = bytes(map.value(QStringLiteral("session")));
        session.title = bytes(map.value(QStringLiteral("project")));
        session.start = {number(map, "start"), number32(map, "startOffset")};
        // Tested with contains() because number() would turn a missing end into the moment 0, and
        // a running session would look finished.
        if (map.contains(QStringLiteral("end")))
            session.end = Instant{number(map, "end"), number32(map, "endOffset")};
        session.seconds = number32(map, "seconds");
        session.cut = map.value(QStringLiteral("cut")).toBool();
        session.mended = map.value(QStringLiteral("mended")).toBool();
        // A copy from before short names sends none: the whole name names the session as well.
        log.names.push_back(map.contains(QStringLiteral("shortName"))
                                ? bytes(map.value(QStringLiteral("shortName")))
                                : session.name);
        // Moved last, since the fallback above still reads session.name. One name and one session
        // are added per item, which keeps the two lists in step.
        log.sessions.push_back(std::move(session));
    }
    log.unreadable = byteStrings(value.value(QStringLiteral("unreadable")));
    return log;
}

QVariant valueOf(const CommandResult& result) {
    // One overload for each kind of result: std::visit does not compile if an alternative has none
    // that accepts it.
    struct Value {
        QVariant operator()(std::monostate) const { return {}; }
        QVariant operator()(const ProgramStatus& status) const { return statusValue(status); }
        QVariant operator()(const ProjectListing& list) const { return projectsValue(list); }
        QVariant operator()(const ReportResult& report) const { return reportValue(report); }
        QVariant operator()(const LogResult& log) const { return logValue(log); }
    };
    return std::visit(Value{}, result);
}

// The value does not say which result it holds, so the caller must pass the Answer that belongs to
// the command. A value of another shape converts to an empty map or list and gives a default
// result, not an error.
CommandResult resultOf(Answer answer, const QVariant& value) {
    switch (answer) {
    case Answer::Status:
        return statusOf(value.toMap());
    case Answer::Projects:
        return projectListingOf(value.toList());
    case Answer::Report:
        return reportOf(value.toMap());
    case Answer::Log:
        return logOf(value.toMap());
    case Answer::Nothing:
        break;
    }
    return {};
}

QVariant carryOut(Commands& commands, const QString& verb, const QStringList& arguments) {
    const CommandInfo* command = commandNamed(verb);
    // Thrown before anything is performed. Errors from perform are not caught here either and
    // reach the caller as they are.
    if (!command) throw CommandError(CommandFailure::Usage, "unknown command '" + verb.toStdString() + "'");
    return valueOf(perform(commands, *command, arguments));
}

} // namespace orvanta
