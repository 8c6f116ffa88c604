#include "shell/pictures.h"

#include <QImageReader>
#include <QPixmap>

namespace orvanta {

namespace {

// Each file is read as PNG and nothing else, so that Qt never loads its image plugins to ask them what
// the file might be.
QIcon pngIcon(std::initializer_list<QString> files) {
    QIcon icon;
    for (const QString& file : files) {
        QImageReader reader(file, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QIcon stopwatch(const char* face) {
    const QString pattern = QStringLiteral(":/icons/stopwatch-%1-%2.png").arg(QLatin1String(face));
    return pngIcon({pattern.arg(16), pattern.arg(22), pattern.arg(24), pattern.arg(32), pattern.arg(48),
                    pattern.arg(64)});
}

} // namespace

QIcon idlePicture() {
    return stopwatch("idle");
}
QIcon loggingPicture() {
    return stopwatch("logging");
}

QIcon glyph(const char* themeName, const char* name) {
    const QString base = QStringLiteral(":/icons/%1").arg(QLatin1String(name));
    return QIcon::fromTheme(QLatin1String(themeName),
                            pngIcon({base + QStringLiteral(".png"), base + QStringLiteral("@2x.png")}));
}

} // namespace orvanta
