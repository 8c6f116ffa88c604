#pragma once
// The program's pictures: the stopwatch with a blue face while idle (the application's icon) and with a
// green face while logging (the main window's icon), and the tool-button glyphs.

#include <QIcon>

namespace orvanta {

QIcon idlePicture();
QIcon loggingPicture();

// The desktop theme's icon of that name, else our own glyph `name` (27 x 27, and 54 x 54 for dense screens),
// looked up when first drawn. Both names are literals: they are kept until then.
QIcon glyph(const char* themeName, const char* name);

} // namespace orvanta
