#pragma once
// A local time zone for the length of a scope, for tests of local days and clock changes.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace orvanta::test {

// The process's local time zone is `zone` ("Europe/Berlin") until the end of the scope; then it is
// what it was.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedZone() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    std::optional<std::string> old_;
};

} // namespace orvanta::test
