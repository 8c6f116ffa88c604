// Built only by the tests "model_probe_builds" and "model_cannot_include_qt", twice with the model's
// settings: as it is, it must build; with ORVANTA_PROBE_QT, which swaps the standard string for Qt's,
// it must not, because the model cannot reach Qt's headers. The two builds differ in that include only,
// so the second fails for that reason and no other.
#ifdef ORVANTA_PROBE_QT
#include <QString>
using Text = QString;
#else
#include <string>
using Text = std::string;
#endif

int probe() {
    return static_cast<int>(Text().size());
}
