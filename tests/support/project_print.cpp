#include "support/project_print.h"

namespace orvanta {

void PrintTo(const projectDef& r, std::ostream* os) {
    *os << "{\"" << r.title << "\" " << r.allocated << ' ' << r.used << ' ' << r.sessions << '}';
}

} // namespace orvanta
