#include "error_box.h"

#include "errors.h"

#include <QMessageBox>

#include <cstdio>

namespace orvanta {

void reportError(const std::string& message, ErrorOutput output) {
    const std::string text = withFullStop(message);
    if (output == ErrorOutput::StandardError) {
        std::fprintf(stderr, "Orvanta: %s\n", text.c_str());
        std::fflush(stderr);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Orvanta"), QString::fromStdString(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace orvanta
