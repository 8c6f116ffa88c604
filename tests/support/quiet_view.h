#pragma once
// A session's view that shows nothing: tests that care only for the table or the journal derive from it
// and take the effects they need.

#include "model/logging_session.h"

namespace orvanta::test {

class QuietView : public SessionView {
public:
    void setRowActive(int, bool) override {}
    void setGoEnabled(bool) override {}
    void setStopEnabled(bool) override {}
    void setDeleteEnabled(bool) override {}
    void setClockColours(bool) override {}
    void setClockText(const std::string&) override {}
    void setTimeInfo(const std::string&) override {}
    void setStatusText(const std::string&) override {}
    void setTrayLogging(bool) override {}
    void updateInfoLabels() override {}
    void tableChanged() override {}
    void scheduleTick(std::int64_t) override {}
    void cancelTick() override {}
    void keep(const JournalRecord&) override {}
};

} // namespace orvanta::test
