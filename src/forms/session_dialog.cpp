#include "forms/session_dialog.h"

#include "forms/message_boxes.h"
#include "model/errors.h"
#include "model/title_text.h"
#include "shell/locale_texts.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QPushButton>

#include <algorithm>
#include <exception>
#include <utility>

namespace orvanta {

void showingErrors(MessageBoxes& boxes, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        boxes.showError(QString::fromStdString(withFullStop(e.what())));
    }
}

SessionDialog::SessionDialog(History& history, MessageBoxes& boxes, const Session* session, QWidget* parent,
                             ChangeRunner change)
    : QDialog(parent), history_(history), boxes_(boxes), change_(std::move(change)) {
    if (session) session_ = *session;
    const bool running = session_ && !session_->end;
    setObjectName(QStringLiteral("SessionDialog"));
    setWindowTitle(session_ ? QStringLiteral("Change session") : QStringLiteral("Add session"));
    setWindowModality(Qt::WindowModal); // the history window waits; the main window does not
    // Its dates and times in the forms of the window's table (a window of its own inherits none).
    if (parent) setLocale(parent->locale());

    projectSelect = new QComboBox(this);
    projectSelect->setObjectName(QStringLiteral("projectSelect"));
    const Projects& table = history_.projects();
    for (std::size_t row = 0; row < table.size(); ++row)
        projects_.emplace_back(table[row].title, placeOf(table, row));
    // A session of a project no longer in the table still shows what it is booked to.
    const auto booked = [this] {
        return std::find(projects_.begin(), projects_.end(), std::pair(session_->title, session_->place));
    };
    if (session_ && booked() == projects_.end())
        projects_.emplace(projects_.begin(), session_->title, session_->place);
    for (const auto& [title, place] : projects_) {
        QString text = QString::fromStdString(titleForDisplay(title));
        // Projects that share a title are told apart by their places, as the list shows them in order.
        if (place > 1 || (place == 1 && rowOfProject(table, title, 2)))
            text += QStringLiteral(" (%1)").arg(place);
        projectSelect->addItem(text);
    }
    if (session_) projectSelect->setCurrentIndex(static_cast<int>(booked() - projects_.begin()));
    // The running session keeps its project; the greyed box says why.
    if (session_) {
        const QString why = QString::fromStdString(history_.projectChangeRefusal(*session_));
        projectSelect->setEnabled(why.isEmpty());
        projectSelect->setToolTip(why);
        projectSelect->setAccessibleDescription(why);
    }

    const QString format = locale().dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                           withoutTimeZone(locale().timeFormat(QLocale::LongFormat));
    auto edit = [this, &format](const char* name) {
        auto* e = new QDateTimeEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setTimeSpec(Qt::UTC); // holds the local time as shown; the dialog converts it
        e->setDisplayFormat(format);
        return e;
    };
    startEdt = edit("startEdt");
    endEdt = edit("endEdt");
    const std::int64_t now = history_.clock().utcNow();
    if (!session_) {
        const std::int64_t end = now - now % 60;
        startEdt->setDateTime(shown(end - 3600));
        endEdt->setDateTime(shown(end));
    } else {
        startEdt->setDateTime(shown(session_->start.utc));
        endEdt->setDateTime(shown(session_->end ? session_->end->utc : now));
    }
    if (running) {
        startEdt->setMaximumDateTime(startEdt->dateTime()); // only an earlier start
        endEdt->setMinimumDateTime(endEdt->dateTime());
        endEdt->setSpecialValueText(QStringLiteral("running"));
        endEdt->setEnabled(false);
        endEdt->setToolTip(QStringLiteral("A running session has no end yet; stop it first."));
        endEdt->setAccessibleDescription(endEdt->toolTip());
    }

    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QDialogButtonBox::Ok);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = buttons->addButton(QDialogButtonBox::Cancel);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    OKBtn->setDefault(true);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Project"), projectSelect);
    form->addRow(QStringLiteral("Start"), startEdt);
    form->addRow(QStringLiteral("End"), endEdt);
    form->addRow(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &SessionDialog::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &SessionDialog::CancelBtnClick);

    // Wide enough for the whole title in the title bar, beside the window's icon and its buttons.
    setMinimumWidth(std::max(minimumSizeHint().width(), titleBarWidth(*this)));
}

int titleBarWidth(const QWidget& window) {
    // A title bar writes its title bold in the desktop's title font, as far as Qt can tell it, or larger
    // than the window's own text (a fifth more is allowed for), and keeps a square of about two lines for
    // the icon and for each of up to three buttons.
    int width = 0, line = 0;
    for (QFont font : {window.font(), QFontDatabase::systemFont(QFontDatabase::TitleFont)}) {
        font.setBold(true);
        const QFontMetrics metrics(font);
        width = std::max(width, metrics.horizontalAdvance(window.windowTitle()));
        line = std::max(line, metrics.height());
    }
    constexpr int squares = 4, padding = 32;
    return width * 6 / 5 + squares * 2 * line + padding;
}

QDateTime SessionDialog::shown(std::int64_t utc) const {
    return QDateTime::fromSecsSinceEpoch(utc + history_.clock().instantAt(utc).offset, Qt::UTC);
}

std::int64_t SessionDialog::utcOf(const QDateTime& shown, std::optional<std::int64_t> original) const {
    // A time left as it was shown is the session's own instant, also in the hour that a clock change
    // repeats.
    if (original && shown == this->shown(*original)) return *original;
    // Otherwise a typed time in the repeated hour is its earlier instant, and one in the skipped hour
    // is read by the offset before the change.
    return instantOfLocal(history_.clock(), shown.toSecsSinceEpoch()).utc;
}

std::int64_t SessionDialog::chosenStart() const {
    return utcOf(startEdt->dateTime(),
                 session_ ? std::optional<std::int64_t>(session_->start.utc) : std::nullopt);
}

std::int64_t SessionDialog::chosenEnd() const {
    return utcOf(endEdt->dateTime(),
                 session_ && session_->end ? std::optional<std::int64_t>(session_->end->utc) : std::nullopt);
}

std::string SessionDialog::mend() {
    const int index = projectSelect->currentIndex();
    if (index < 0) return "Choose a project for the session.";
    const auto& [title, place] = projects_.at(static_cast<std::size_t>(index));
    // A refusal writes the moments it names as the edits show them.
    const LocaleMomentTexts texts(locale());
    if (!session_) return history_.add(title, chosenStart(), chosenEnd(), place, &texts);
    std::optional<std::int64_t> end;
    if (session_->end) end = chosenEnd();
    return history_.change(session_->name, title, chosenStart(), end, place, &texts);
}

void SessionDialog::OKBtnClick() {
    showingErrors(boxes_, [this] {
        std::string refusal;
        const auto made = [this, &refusal] { refusal = mend(); };
        if (!change_)
            made();
        else if (!change_(made))
            return; // not made now: the dialog stays open
        if (refusal.empty())
            done(QDialog::Accepted);
        else
            boxes_.showMessage(QString::fromStdString(refusal));
    });
}

} // namespace orvanta
