#include "pictures.h"

namespace orvanta {

QIcon idlePicture() { return QIcon(QStringLiteral(":/icons/stopwatch-idle.svg")); }
QIcon loggingPicture() { return QIcon(QStringLiteral(":/icons/stopwatch-logging.svg")); }

} // namespace orvanta
