// A record the game keeps through the platform's store (game/RecordStore.h), changed the way the
// store asks: every change is applied to the record as it is now, under the store's lock, so two
// games changing it at once keep both changes. A record that cannot be read is kept aside by the
// store; the game starts that record afresh and says so once.
#pragma once

#include "game/RecordStore.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace game::practice {

// Record: a value type with toText() and static fromText(text, error) -> optional<Record>.
template <class Record>
class KeptRecord {
public:
    explicit KeptRecord(std::string name, std::string what) : name_(std::move(name)), what_(std::move(what)) {}

    // Where the record is kept; without a store it lasts as long as the game runs.
    void useStore(RecordStore* store) { store_ = store; }
    // Reads the record as it is now. Returns the warning told to the player, or an empty string.
    std::string refresh() {
        if (!store_) return {};
        const RecordStore::Outcome outcome = keep();
        std::string warning;
        if (!outcome.unreadable.empty())
            warning = outcome.unreadable + "; the record is kept as " + outcome.keptAside;
        else if (!outcome.failed.empty())
            warning = outcome.failed;
        if (!warning.empty()) {
            warning_ = warning;
            store_->warn(what_ + " start afresh: " + warning);
        }
        return warning;
    }
    // Changes the record and keeps it at once. A change the store could not keep stays in play
    // and goes with the next write that works; the failure is told once.
    void change(std::function<void(Record&)> apply) {
        if (!store_) {
            apply(value_);
            return;
        }
        unsaved_.push_back(std::move(apply));
        const std::string failed = keep().failed;
        if (!failed.empty() && !warnedOnSave_) store_->warn(what_ + " were not kept: " + failed);
        warnedOnSave_ = warnedOnSave_ || !failed.empty();
    }
    const Record& value() const { return value_; }
    // Why the kept record could not be read when the game last read it; empty when it could.
    const std::string& warning() const { return warning_; }

private:
    RecordStore::Outcome keep() {
        RecordStore::Outcome outcome = store_->update(
            name_,
            [this](const std::optional<std::string>& text, std::string& unreadable) -> std::optional<std::string> {
                Record kept;
                if (text) {
                    std::string error;
                    std::optional<Record> read = Record::fromText(*text, error);
                    if (!read) {
                        unreadable = name_ + ": " + error;
                        return std::nullopt;
                    }
                    kept = std::move(*read);
                }
                for (const auto& apply : unsaved_) apply(kept);
                value_ = kept;
                if (unsaved_.empty()) return std::nullopt;
                return kept.toText();
            });
        if (outcome.failed.empty()) unsaved_.clear();
        return outcome;
    }

    std::string name_;
    std::string what_;
    RecordStore* store_ = nullptr;
    Record value_;
    std::vector<std::function<void(Record&)>> unsaved_;
    std::string warning_;
    bool warnedOnSave_ = false;
};

}  // namespace game::practice
