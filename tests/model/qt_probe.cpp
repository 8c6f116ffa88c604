// Built only by the test "model_cannot_include_qt", which expects this file not to compile with the
// model's settings: the model must stay free of Qt.
#include <QString>

int probe() {
    return QString().size();
}
