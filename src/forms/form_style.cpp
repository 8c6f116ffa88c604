/*
 * Gives windows a common font, a fixed frame and control positions, and draws a one-line label
 * that is shortened only while it is painted. Positions are written for a left-to-right window and
 * mirrored once, during the call, so a later change of the parent's size or direction does not
 * move a control.
 */
#include "forms/form_style.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace orvanta {

QFont pixelFont(const char* family, int pixels, bool monospace, bool bold) {
    QFont font(QString::fromLatin1(family));
    font.setStyleHint(monospace ? QFont::Monospace : QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont formFont() {
    return pixelFont("Liberation Sans", 11);
}

void makeFixedDialogFrame(QWidget* window, int width, int height) {
    const Qt::WindowFlags type = window->windowType() == Qt::Dialog ? Qt::Dialog : Qt::Window;
    // setWindowFlags() hides a window that is already shown, so this belongs before show().
    window->setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    window->setFixedSize(width, height);
    window->setFont(formFont());
}

void place(QWidget* widget, const QRect& logical) {
    if (widget->layoutDirection() == Qt::LeftToRight || !widget->parentWidget()) {
        widget->setGeometry(logical);
        return;
    }
    // In a parent 400 wide, a control at x 10 and 100 wide lands at 400 - 10 - 100 = 290.
    widget->setGeometry(QStyle::visualRect(Qt::RightToLeft, widget->parentWidget()->rect(), logical));
    // A label aligns by the direction of its text: an English text would stay on the left.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const Qt::Alignment align = label->alignment();
        Qt::Alignment across = Qt::AlignHCenter;
        if (align & Qt::AlignRight)
            across = Qt::AlignLeft;
        else if (!(align & (Qt::AlignHCenter | Qt::AlignJustify)))
            across = Qt::AlignRight;
        // AlignAbsolute keeps Qt from swapping left and right a second time for the right-to-left
        // layout.
        label->setAlignment((align & Qt::AlignVertical_Mask) | across | Qt::AlignAbsolute);
    }
}

bool LineLabel::cut() const {
    // Text exactly as wide as the contents still counts as fitting.
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void LineLabel::paintEvent(QPaintEvent* event) {
    if (!cut()) return QLabel::paintEvent(event);
    // As a label draws its text, by the direction the text runs.
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags = int(QStyle::visualAlignment(direction, alignment())) |
                      (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    const QRect area = contentsRect();
    QPainter painter(this);
    // QLabel's own painting is bypassed on this path, so the frame has to be drawn here.
    drawFrame(&painter);
    style()->drawItemText(&painter, area, flags, palette(), isEnabled(),
                          fontMetrics().elidedText(text(), Qt::ElideRight, area.width()), foregroundRole());
}

} // namespace orvanta
