#pragma once
// A journal kept in memory: this machine's records and, apart, other machines' records.

#include "model/errors.h"
#include "model/history.h"

#include <vector>

namespace orvanta::test {

class MemoryJournal : public JournalStore {
public:
    void append(const std::vector<JournalRecord>& records) override {
        if (failing) throw IOError(ioc::DiskFull);
        own.insert(own.end(), records.begin(), records.end());
    }
    using JournalStore::append;
    JournalReading readAll() const override {
        std::vector<JournalRecord> all = others;
        all.insert(all.end(), own.begin(), own.end());
        return {replay(all), skipped, unreadable};
    }
    JournalReading readRecent() const override { return {replay(own), {}, {}}; }

    std::vector<JournalRecord> own;
    std::vector<JournalRecord> others;
    std::vector<std::string> skipped;
    std::vector<std::string> unreadable;
    bool failing = false; // every append fails with "disk full"
};

} // namespace orvanta::test
