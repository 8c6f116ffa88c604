// The windows for the keyboard, a screen reader, a right-to-left desktop and long titles, offscreen.

#include "forms/OVConfig.h"
#include "forms/form_style.h"
#include "forms/forms_test_support.h"
#include "forms/history_window.h"
#include "forms/newProjectDlgUnit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QScreen>
#include <QToolTip>

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace orvanta {
namespace {

using test::label;
using test::projectList;
using test::trayItem;

// The access keys (the letters after "&") that the user meets in a window or menu, each with the text it
// comes from. A label's letter counts only where it leads somewhere: to its buddy.
std::multimap<QChar, QString> accessKeys(const QObject& root) {
    std::multimap<QChar, QString> keys;
    auto add = [&](const QString& text) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(text);
        if (mnemonic.isEmpty()) return;
        const int key = mnemonic[0].key();
        keys.emplace(QChar(key).toLower(), text);
    };
    std::set<const QAction*> actions; // a menu's items are its children too: each counts once
    if (const auto* menu = qobject_cast<const QMenu*>(&root))
        for (const QAction* action : menu->actions()) actions.insert(action);
    for (const QObject* object : root.findChildren<QObject*>()) {
        if (const auto* button = qobject_cast<const QAbstractButton*>(object))
            add(button->text());
        else if (const auto* group = qobject_cast<const QGroupBox*>(object))
            add(group->title());
        else if (const auto* action = qobject_cast<const QAction*>(object))
            actions.insert(action);
        else if (const auto* text = qobject_cast<const QLabel*>(object); text && text->buddy())
            add(text->text());
    }
    for (const QAction* action : actions) add(action->text());
    return keys;
}

struct AccessTest : ::testing::Test, test::WindowFixture {
    void TearDown() override { QApplication::setLayoutDirection(Qt::LeftToRight); }
};

TEST_F(AccessTest, NoTwoItemsOfAMenuOrDialogShareAnAccessKey) {
    TMainOVForm& w = start("Report\r\n0 0 0\r\n");
    const std::vector<std::pair<const char*, const QObject*>> windows{{"tray menu", tray.menu},
                                                                      {"main window", &w},
                                                                      {"new project", w.newProjectDlg()},
                                                                      {"settings", w.configForm()},
                                                                      {"history", w.historyWindow()}};
    for (const auto& [name, window] : windows) {
        const std::multimap<QChar, QString> keys = accessKeys(*window);
        for (auto it = keys.begin(); it != keys.end(); it = keys.upper_bound(it->first))
            EXPECT_EQ(keys.count(it->first), 1u) << name << ": '" << QString(it->first).toStdString()
                                                 << "' is the key of " << keys.count(it->first) << " items";
    }
    QString letters;
    for (const QAction* action : tray.menu->actions()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
        if (!mnemonic.isEmpty()) letters += QChar(mnemonic[0].key()).toLower();
    }
    EXPECT_EQ(letters, "tseihx");
    // The letter H runs Help at once: it is no longer History's.
    EXPECT_EQ(trayItem(tray, "History1")->text(), "H&istory");
}

// The Menu key and Shift+F10 open the tray menu's items on the window, with a notification area or
// without; the right button only without one, where the window is the only way to Exit.
TEST_F(AccessTest, MenuKeyAndShiftF10OpenTheTrayMenuOnTheWindow) {
    enum class Way { MenuKey, ShiftF10, RightButton };
    struct Case {
        Way way;
        bool trayArea;
        bool opens;
    };
    const char* names[] = {"Menu key", "Shift+F10", "right button"};
    for (const Case c : {Case{Way::MenuKey, true, true}, Case{Way::MenuKey, false, true},
                         Case{Way::ShiftF10, true, true}, Case{Way::ShiftF10, false, true},
                         Case{Way::RightButton, true, false}, Case{Way::RightButton, false, true}}) {
        const std::string name = std::string(names[int(c.way)]) + (c.trayArea ? " with a tray" : " without");
        tray.availableNow = c.trayArea;
        TMainOVForm& w = start("Report\r\n0 0 0\r\nClient\r\n0 0 0\r\n", "[Main]\r\nselected=1\r\n");
        w.showInFront();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w)) << name;
        ProjectList* list = projectList(w);
        list->setFocus();
        const QPoint row = list->visualRect(list->model()->index(1, 0)).center();
        switch (c.way) {
        case Way::MenuKey: { // as the platform sends it to the control that has the focus
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, row, list->mapToGlobal(row));
            QApplication::sendEvent(list, &menuKey);
            break;
        }
        case Way::ShiftF10:
            QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
            break;
        case Way::RightButton: {
            QContextMenuEvent click(QContextMenuEvent::Mouse, row, list->viewport()->mapToGlobal(row));
            QApplication::sendEvent(list->viewport(), &click);
            break;
        }
        }
        EXPECT_EQ(QApplication::activePopupWidget(), c.opens ? tray.menu : nullptr) << name;
        if (c.opens && tray.menu->isVisible()) {
            // At the selected row, where the user's eyes are.
            EXPECT_TRUE(tray.menu->geometry().contains(list->viewport()->mapToGlobal(row))) << name;
            tray.menu->close();
        }
        window.reset();
    }
}

// What a screen reader says for a control: its name, or for a combo box (read by its value) the label
// that names it.
QString spokenName(QAccessibleInterface* control) {
    if (control->role() != QAccessible::ComboBox) return control->text(QAccessible::Name);
    for (const auto& [label, relation] : control->relations(QAccessible::Label))
        if (qobject_cast<QLabel*>(label->object())) return label->text(QAccessible::Name);
    return {};
}

// Every control that takes the focus or can be pressed, below `window` in the accessible tree.
std::vector<QAccessibleInterface*> actingControls(QAccessibleInterface* window) {
    std::vector<QAccessibleInterface*> found;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        auto* widget = qobject_cast<QWidget*>(child->object());
        if (widget && widget->isVisibleTo(widget->window()) &&
            (widget->focusPolicy() != Qt::NoFocus || qobject_cast<QAbstractButton*>(widget)))
            found.push_back(child);
        if (child->role() != QAccessible::ComboBox && child->role() != QAccessible::SpinBox)
            for (QAccessibleInterface* inner : actingControls(child)) found.push_back(inner);
    }
    return found;
}

TEST_F(AccessTest, EveryControlHasANameAndARoleThatSayWhatItIs) {
    TMainOVForm& w = start("Report\r\n0 0 0\r\n");
    QAccessibleInterface* main = QAccessible::queryAccessibleInterface(&w);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->role(), QAccessible::Window);
    EXPECT_EQ(main->text(QAccessible::Name), "Orvanta");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.findChild<QWidget*>("StatusBar"))->role(),
              QAccessible::StatusBar);

    struct Named {
        QWidget* control;
        QAccessible::Role role;
        const char* name;
    };
    TnewProjectDlg& add = *w.newProjectDlg();
    TConfigForm& settings = *w.configForm();
    for (const Named n :
         {Named{projectList(w), QAccessible::List, "Projects"},
          Named{add.titleEdt, QAccessible::EditableText, "Project/activity title"},
          Named{add.durationEdt, QAccessible::EditableText, "Estimated duration (hh:mm, optional)"},
          Named{settings.VKSelect, QAccessible::ComboBox, "Hotkey key"}}) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(n.control);
        EXPECT_EQ(control->role(), n.role) << n.name;
        EXPECT_EQ(spokenName(control), n.name);
    }

    for (QWidget* window : std::initializer_list<QWidget*>{&w, &add, &settings}) {
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window);
        const std::vector<QAccessibleInterface*> controls = actingControls(top);
        EXPECT_FALSE(controls.empty());
        for (QAccessibleInterface* control : controls) {
            const std::string which =
                window->objectName().toStdString() + "." + control->object()->objectName().toStdString();
            EXPECT_FALSE(spokenName(control).isEmpty()) << which;
            EXPECT_NE(control->role(), QAccessible::Client) << which;
            EXPECT_NE(control->role(), QAccessible::NoRole) << which;
        }
    }
}

// The buttons in the order a reader meets them: as they stand on the screen, from where a line begins.
TEST_F(AccessTest, ButtonsComeInTheirOrderOnTheScreen) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QApplication::setLayoutDirection(direction);
        TMainOVForm& w = make();
        QAccessibleInterface* main = QAccessible::queryAccessibleInterface(&w);
        QStringList buttons;
        for (int i = 0; i < main->childCount(); ++i) {
            QAccessibleInterface* child = main->child(i);
            EXPECT_EQ(main->indexOfChild(child), i);
            if (qobject_cast<QToolButton*>(child->object())) buttons << child->object()->objectName();
        }
        EXPECT_EQ(buttons.join(' '), "newProjBtn GoBtn StopBtn deleteBtn helpBtn SearchBtn") << direction;
    }
}

// Each control's place below `root`, by the path of object names from the root.
std::map<QString, QWidget*> controlsBelow(QWidget& root) {
    std::map<QString, QWidget*> controls;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (widget->window() != &root || widget->objectName().isEmpty() ||
            widget->objectName().startsWith("qt_"))
            continue;
        QString path = widget->objectName();
        for (QWidget* up = widget->parentWidget(); up != &root; up = up->parentWidget())
            path = up->objectName() + "/" + path;
        controls[path] = widget;
    }
    return controls;
}

// A right-to-left desktop sees each window as the mirror image of the left-to-right one: every control's
// place, and the side each label's text keeps to.
TEST_F(AccessTest, RightToLeftMirrorsEveryWindow) {
    hotkey.notHere = QStringLiteral("Bind the command yourself."); // the settings' note below the rest
    struct Seen {
        QRect place;
        int parentWidth;
        bool textRight;
    };
    std::map<QString, Seen> seen[2];
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QApplication::setLayoutDirection(direction);
        TMainOVForm& w = start("Report\r\n0 0 0\r\n");
        w.configForm()->FormShow();
        for (QWidget* window : std::initializer_list<QWidget*>{&w, w.newProjectDlg(), w.configForm()}) {
            for (const auto& [path, widget] : controlsBelow(*window)) {
                bool textRight = false;
                if (const auto* text = qobject_cast<QLabel*>(widget))
                    textRight =
                        QStyle::visualAlignment(text->layoutDirection(), text->alignment()) & Qt::AlignRight;
                seen[direction == Qt::RightToLeft][window->objectName() + "/" + path] = {
                    widget->geometry(), widget->parentWidget()->width(), textRight};
            }
        }
        window.reset();
    }
    ASSERT_EQ(seen[0].size(), seen[1].size());
    EXPECT_GT(seen[0].size(), 30u);
    for (const auto& [path, ltr] : seen[0]) {
        const Seen& rtl = seen[1].at(path);
        const QRect& r = ltr.place;
        EXPECT_EQ(rtl.place, QRect(ltr.parentWidth - r.x() - r.width(), r.y(), r.width(), r.height()))
            << path.toStdString();
        if (path.contains("Lbl") || path.contains("Info") || path.contains("Panel0") ||
            path.contains("timerLabel")) {
            EXPECT_NE(rtl.textRight, ltr.textRight) << path.toStdString();
        }
    }
}

// A label of one line next to a plain one, drawn as the window draws it.
QImage drawn(QLabel& label) {
    label.setFont(pixelFont("Liberation Sans", 13));
    label.setTextFormat(Qt::PlainText);
    label.resize(120, 16);
    return label.grab().toImage();
}

// A text that fits is drawn exactly as a plain label draws it; a cut one as a plain label draws the text
// cut at the width, ending in "…".
TEST_F(AccessTest, LineLabelCutsWithAnEllipsisOnlyWhatDoesNotFit) {
    const QString longText = QStringLiteral("A project whose title goes on well past the edge");
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const QString& text : {QStringLiteral("Short"), longText}) {
            LineLabel line(text);
            line.setLayoutDirection(direction);
            const QImage lineImage = drawn(line);
            const bool cut = line.cut();
            EXPECT_EQ(cut, text == longText);
            QLabel plain(cut ? line.fontMetrics().elidedText(text, Qt::ElideRight, 120) : text);
            plain.setLayoutDirection(direction);
            EXPECT_EQ(cut, plain.text().endsWith(QChar(0x2026)));
            EXPECT_EQ(lineImage, drawn(plain)) << text.toStdString() << " " << direction;
        }
    }
}

// The tooltip that a help request at `at` on `widget` brings; empty for none.
QString tooltipAt(QWidget* widget, QPoint at) {
    // A tooltip fades out only after a while: one that stays as it was is none.
    const QString before = QStringLiteral("(before)");
    QToolTip::showText(widget->mapToGlobal(at), before, widget);
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return QToolTip::text() == before ? QString() : QToolTip::text();
}

TEST_F(AccessTest, ALongTitleIsCutWithAnEllipsisAndReadWholeInItsTooltip) {
    const std::string longTitle = "Quarterly " + std::string(240, 'W');
    TMainOVForm& w =
        start(("Report\r\n0 0 0\r\n" + longTitle + "\r\n0 0 0\r\n").c_str(), "[Main]\r\nselected=1\r\n");
    w.show();
    ProjectList* list = projectList(w);
    EXPECT_EQ(list->textElideMode(), Qt::ElideRight);
    auto rowMiddle = [&](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
    EXPECT_EQ(tooltipAt(list->viewport(), rowMiddle(1)), QString::fromStdString(longTitle));
    EXPECT_EQ(tooltipAt(list->viewport(), rowMiddle(0)), ""); // it fits: nothing more to read
    // The title as stored, and as a reader reads it, stays whole.
    EXPECT_EQ(w.projects()[1].title, longTitle);
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::AccessibleTextRole).toString().size(), 250);

    QLabel* title = label(w, "tempInfo");
    EXPECT_EQ(title->text(), QString::fromStdString(longTitle));
    EXPECT_EQ(tooltipAt(&w, title->geometry().center()), QString::fromStdString(longTitle));
    EXPECT_EQ(tooltipAt(&w, label(w, "timeInfo")->geometry().center()), "");
    list->setCurrentIndex(list->model()->index(0, 0));
    EXPECT_EQ(tooltipAt(&w, title->geometry().center()), "");

    // The confirmation holds the title cut short, never the box's width.
    list->setCurrentIndex(list->model()->index(1, 0));
    boxes.answers.push_back(false);
    w.deleteBtnClick();
    const QString asked = boxes.confirmations.back();
    EXPECT_TRUE(asked.startsWith("Delete Quarterly WWW"));
    EXPECT_TRUE(asked.endsWith(QChar(0x2026)));
    EXPECT_LT(asked.size(), 200);
    EXPECT_EQ(w.projects().size(), 2u);
}

TEST(TitleInABox, IsCutOnlyWhereTheBoxCouldNotHoldIt) {
    EXPECT_EQ(titleForBox(QStringLiteral("Report for the client")), "Report for the client");
    const QString cut = titleForBox(QString(1000, QLatin1Char('W')));
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));

    // The real box shows the whole of what it is given, on the screen.
    QtMessageBoxes boxes;
    const QString text = QStringLiteral("Delete ") + cut;
    bool whole = false, onScreen = false;
    test::whenModalOpens([&](QWidget& box) {
        for (const QLabel* line : box.findChildren<QLabel*>())
            if (line->text() == text) whole = line->width() >= line->fontMetrics().horizontalAdvance(cut);
        onScreen = box.screen()->availableGeometry().contains(box.frameGeometry());
        box.close();
    });
    boxes.confirm(text);
    EXPECT_TRUE(whole);
    EXPECT_TRUE(onScreen);
}

} // namespace
} // namespace orvanta
