#pragma once
// What the windows share: their fonts and their fixed-size frame.

#include <QFont>

class QWidget;

namespace orvanta {

// The windows' own font: a sans-serif of 11 pixels.
QFont formFont();
// A font of `family` at `pixels`, falling back to the desktop's sans-serif or monospace face.
QFont pixelFont(const char* family, int pixels, bool monospace = false, bool bold = false);

// A window of a fixed client size with a title and a close box but no minimize, maximize or help box.
void makeFixedDialogFrame(QWidget* window, int width, int height);

} // namespace orvanta
