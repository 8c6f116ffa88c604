#pragma once
// The stopwatch pictures: a blue face while idle (the application's icon), a green face while logging
// (the main window's icon).

#include <QIcon>

namespace orvanta {

QIcon idlePicture();
QIcon loggingPicture();

} // namespace orvanta
