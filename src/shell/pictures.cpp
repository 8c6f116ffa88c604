#include "shell/pictures.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <functional>
#include <optional>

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

// An icon that is made when it is first drawn or asked about, not when it is given to a widget: so that a
// window can be shown before any picture is read or the desktop's icon theme is looked up.
class DeferredIcon : public QIconEngine {
public:
    explicit DeferredIcon(std::function<QIcon()> make) : make_(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        made().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return made().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return made().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return made().availableSizes(mode, state);
    }
    QString iconName() override { return made().name(); }
    // Our pictures and glyphs are there: asking does not make the icon.
    bool isNull() override { return icon_ && icon_->isNull(); }
    QString key() const override { return QStringLiteral("DeferredIcon"); }
    QIconEngine* clone() const override { return new DeferredIcon(*this); }
    void virtual_hook(int id, void* data) override {
        if (id != ScaledPixmapHook) return QIconEngine::virtual_hook(id, data);
        auto& argument = *static_cast<ScaledPixmapArgument*>(data);
        argument.pixmap =
            made().pixmap(argument.size / argument.scale, argument.scale, argument.mode, argument.state);
    }

private:
    const QIcon& made() {
        if (!icon_) icon_ = make_();
        return *icon_;
    }

    std::function<QIcon()> make_;
    std::optional<QIcon> icon_;
};

QIcon deferred(std::function<QIcon()> make) {
    return QIcon(new DeferredIcon(std::move(make)));
}

QIcon stopwatch(const char* face) {
    return deferred([face] {
        const QString pattern = QStringLiteral(":/icons/stopwatch-%1-%2.png").arg(QLatin1String(face));
        return pngIcon({pattern.arg(16), pattern.arg(22), pattern.arg(24), pattern.arg(32), pattern.arg(48),
                        pattern.arg(64)});
    });
}

} // namespace

QIcon idlePicture() {
    return stopwatch("idle");
}
QIcon loggingPicture() {
    return stopwatch("logging");
}

QIcon glyph(const char* themeName, const char* name) {
    return deferred([themeName, name] {
        const QString base = QStringLiteral(":/icons/%1").arg(QLatin1String(name));
        return QIcon::fromTheme(QLatin1String(themeName),
                                pngIcon({base + QStringLiteral(".png"), base + QStringLiteral("@2x.png")}));
    });
}

} // namespace orvanta
