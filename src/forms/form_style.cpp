#include "forms/form_style.h"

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
    window->setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    window->setFixedSize(width, height);
    window->setFont(formFont());
}

} // namespace orvanta
