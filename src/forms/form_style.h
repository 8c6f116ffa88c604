#pragma once
// What the windows share: their fonts, their fixed-size frame, and their controls' places.

#include <QFont>
#include <QLabel>

class QRect;
class QWidget;

namespace orvanta {

// The windows' own font: a sans-serif of 11 pixels.
QFont formFont();
// A font of `family` at `pixels`, falling back to the desktop's sans-serif or monospace face.
QFont pixelFont(const char* family, int pixels, bool monospace = false, bool bold = false);

// A window of a fixed client size with a title and a close box but no minimize, maximize or help box.
void makeFixedDialogFrame(QWidget* window, int width, int height);

// Places a control at `logical`, its place in a left-to-right window. In a right-to-left one the place is
// mirrored within the parent (whose size must be set by then), and a label's text keeps to the mirrored
// side, whichever way the text itself runs.
void place(QWidget* widget, const QRect& logical);

// A label of one line whose text, where it does not fit, is cut with "…" at its end. Only drawing measures
// the text: the label is as cheap as a plain one until it is seen.
class LineLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The text is wider than the label: it shows cut.
    bool cut() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvanta
