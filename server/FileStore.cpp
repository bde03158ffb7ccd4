// Matches kept in memory and in a journal, DIR/journal.log. The journal opens with a line that
// names its format, then holds one record a line:
//
//     LENGTH CRC32 PAYLOAD
//
// LENGTH is the payload's size in bytes and CRC32 its checksum (eight hex digits); the payload is
// JSON: {"from": N, "m": MATCH} sets a match's settings and seats and adds its darts from the
// N+1th on (a new match has "from": 0 and all of them; a dart adds a record of the match's
// settings and one dart, not the whole match again), and {"x": CODE} removes a match.
//
// At each flush the records of every match changed since the last one are appended and the file
// is synced once, so many darts share one sync of the disk; a write that fails (a full disk) is
// cut off again at once, so that no record is ever appended onto a torn one, and the server
// forgets the changes it could not keep. A restarted server reads the journal back: a record
// whose length, checksum or contents are wrong (the end of a write torn by a stop, or a damaged
// disk) is cut out, and the server says where and how much and keeps the bytes cut in
// DIR/journal.log.cut-TIME; a journal it cannot read at all is renamed DIR/journal.log.unreadable-TIME
// and the server starts without its matches, saying so. Journals of one JSON match a line, as
// servers of before wrote them, are read too.
//
// When the journal has grown well past the matches it holds, it is written again with one record
// a match to DIR/journal.log.new, synced, renamed over the old one and the folder synced.
#include "server/Store.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace server {

namespace {

using nlohmann::json;

const std::string journalHeader = "darts-journal 2\n";

// The CRC-32 of zip and PNG (polynomial 0xEDB88320, reflected).
uint32_t crc32(std::string_view bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes) c = table[(c ^ static_cast<unsigned char>(b)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string framed(const std::string& payload) {
    char head[32];
    std::snprintf(head, sizeof head, "%zu %08x ", payload.size(), crc32(payload));
    return head + payload + '\n';
}

// The payload of one line of the journal (without its newline), or why it is not a record.
std::optional<std::string_view> unframed(std::string_view line, std::string& why) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos || space == 0 || space > 12 || line.size() < space + 10 ||
        line[space + 9] != ' ') {
        why = "not a record";
        return std::nullopt;
    }
    size_t length = 0;
    for (size_t i = 0; i < space; ++i) {
        if (line[i] < '0' || line[i] > '9') {
            why = "not a record";
            return std::nullopt;
        }
        length = length * 10 + static_cast<size_t>(line[i] - '0');
    }
    uint32_t sum = 0;
    for (size_t i = space + 1; i < space + 9; ++i) {
        const char c = line[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            why = "not a record";
            return std::nullopt;
        }
        sum = (sum << 4) | static_cast<uint32_t>(digit);
    }
    const std::string_view payload = line.substr(space + 10);
    if (payload.size() != length) {
        why =
            "a record of " + std::to_string(payload.size()) + " bytes where its length says " + std::to_string(length);
        return std::nullopt;
    }
    if (crc32(payload) != sum) {
        why = "a record whose checksum does not match";
        return std::nullopt;
    }
    return payload;
}

void writeAll(int fd, const std::string& text, const std::filesystem::path& path) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "writing " + path.string());
        }
        done += static_cast<size_t>(n);
    }
}

// Creates `path` with `flags` (O_EXCL or O_TRUNC), writes `text` and syncs it to the disc; the
// file is closed whatever fails.
void writeSynced(const std::filesystem::path& path, int flags, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "creating " + path.string());
    try {
        writeAll(fd, text, path);
        if (::fsync(fd) != 0) throw std::system_error(errno, std::generic_category(), "syncing " + path.string());
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "opening " + folder.string());
    ::fsync(fd);
    ::close(fd);
}

// A name beside `path` that no file has yet: PATH.WHAT-TIME, with -1, -2, ... when taken.
std::filesystem::path besides(const std::filesystem::path& path, const std::string& what) {
    const std::string stem = path.string() + "." + what + "-" + std::to_string(std::time(nullptr));
    std::filesystem::path p = stem;
    for (int n = 1; std::filesystem::exists(p); ++n) p = stem + "-" + std::to_string(n);
    return p;
}

class FileStore final : public Store {
public:
    explicit FileStore(std::filesystem::path folder)
        : folder_(std::move(folder)), journal_(folder_ / "journal.log"), fresh_(folder_ / "journal.log.new") {
        std::filesystem::create_directories(folder_);
        read();
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        for (auto& [code, r] : matches_) {
            // Nobody is connected to a server that has just started.
            for (Seat& seat : r.seats) {
                if (seat.connections > 0) seat.awaySince = now;
                seat.connections = 0;
                seat.processes.clear();
            }
            // Records of before the end of a match was noted: when it is over, it ended when it
            // was last changed.
            if (r.finished == 0 && r.full() && replay(r).over) r.finished = r.updated;
        }
        // Start from a journal of one record a match, so that nothing damaged is followed by more.
        compact();
    }
    ~FileStore() override {
        if (fd_ >= 0) ::close(fd_);
    }

    bool create(const MatchRecord& record) override {
        if (matches_.count(record.code)) return false;
        undo_.try_emplace(record.code, std::nullopt);
        matches_[record.code] = record;
        dirty_.insert(record.code);
        ++changes_;
        return true;
    }

    std::optional<MatchRecord> load(const std::string& code) override {
        const auto it = matches_.find(code);
        if (it == matches_.end()) return std::nullopt;
        return it->second;
    }

    std::optional<MatchRecord> update(const std::string& code, const std::function<bool(MatchRecord&)>& change,
                                      const std::string&, bool& changed) override {
        changed = false;
        const auto it = matches_.find(code);
        if (it == matches_.end()) return std::nullopt;
        MatchRecord next = it->second;
        if (!change(next)) return it->second;
        undo_.try_emplace(code, it->second);
        it->second = std::move(next);
        dirty_.insert(code);  // on the disk at the next flush, before anyone hears of it
        ++changes_;
        changed = true;
        return it->second;
    }

    bool remove(const std::string& code, const std::function<bool(const MatchRecord&)>& due,
                const std::string&) override {
        const auto it = matches_.find(code);
        if (it == matches_.end() || !due(it->second)) return false;
        undo_.try_emplace(code, it->second);
        matches_.erase(it);
        dirty_.insert(code);
        ++changes_;
        return true;
    }

    std::vector<std::string> due(int64_t openBefore, int64_t finishedBefore) override {
        std::vector<std::string> codes;
        for (const auto& [code, r] : matches_)
            if ((!r.full() && r.created < openBefore) || (r.finished != 0 && r.finished < finishedBefore))
                codes.push_back(code);
        return codes;
    }

    size_t size() override { return matches_.size(); }
    uint64_t changes() const override { return changes_; }

    void flush() override {
        if (dirty_.empty()) return;
        std::string text;
        size_t liveBytes = 0;
        for (const std::string& code : dirty_) {
            const auto it = matches_.find(code);
            if (it == matches_.end()) {
                text += framed(json{{"x", code}}.dump());
                continue;
            }
            // Only the darts the journal does not hold yet (all of them for a match it lacks).
            const auto kept = journaled_.find(code);
            size_t from = kept == journaled_.end() ? 0 : kept->second;
            if (from > it->second.darts.size()) from = 0;
            const json m = toJson(it->second, from);
            const std::string record = framed(json{{"from", from}, {"m", m}}.dump());
            // What a journal written anew would hold more: the new darts (the whole of a new match).
            liveBytes += from == 0 ? record.size() : m.at("darts").dump().size();
            text += record;
        }
        try {
            writeAll(fd_, text, journal_);
            if (::fdatasync(fd_) != 0)
                throw std::system_error(errno, std::generic_category(), "syncing " + journal_.string());
        } catch (...) {
            // Whatever part of the records reached the file is cut off again, so that the next
            // records follow the last whole one (shortening a file needs no space on the disk).
            if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0 || ::fdatasync(fd_) != 0)
                std::fprintf(stderr, "darts_server: %s: cannot cut a failed write off: %s\n", journal_.c_str(),
                             std::strerror(errno));
            throw;
        }
        size_ += text.size();
        written_ += text.size();
        live_ += liveBytes;
        for (const std::string& code : dirty_) {
            const auto it = matches_.find(code);
            if (it == matches_.end())
                journaled_.erase(code);
            else
                journaled_[code] = it->second.darts.size();
        }
        dirty_.clear();
        undo_.clear();
        // Written again once it holds three times what the matches take; a failure (a full disk)
        // leaves the journal as it is, and the next try waits until it has grown as much again.
        if (written_ > 3 * live_ + compactSlack_) {
            try {
                compact();
                compactSlack_ = 1 << 20;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "darts_server: the journal is not written anew just now: %s\n", e.what());
                std::error_code ignored;
                std::filesystem::remove(fresh_, ignored);
                compactSlack_ = 2 * written_;
            }
        }
    }

    void discard() override {
        for (auto& [code, before] : undo_) {
            const auto now = matches_.find(code);
            if (before && now != matches_.end())
                for (size_t i = 0; i < 2; ++i) {
                    const Seat& current = now->second.seats[i];
                    Seat& seat = before->seats[i];
                    if (current.token != seat.token) continue;
                    seat.connections = current.connections;
                    seat.processes = current.processes;
                    seat.awaySince = current.awaySince;
                }
            if (before)
                matches_[code] = std::move(*before);
            else
                matches_.erase(code);
        }
        undo_.clear();
        dirty_.clear();
    }

private:
    void read() {
        std::error_code missing;
        if (!std::filesystem::exists(journal_, missing)) return;
        std::ifstream in(journal_, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + journal_.string());
        std::ostringstream all;
        all << in.rdbuf();
        const std::string bytes = all.str();
        in.close();

        const bool framedJournal = bytes.rfind(journalHeader, 0) == 0;
        const bool oldJournal = !framedJournal && !bytes.empty() && bytes.front() == '{';
        if (!framedJournal && !oldJournal) {
            // Not a journal this server wrote: kept as it is under another name, never written over.
            const std::filesystem::path aside = besides(journal_, "unreadable");
            std::filesystem::rename(journal_, aside);
            syncFolder(folder_);
            std::fprintf(
                stderr, "darts_server: %s cannot be read (%s): kept as %s; starting without the matches it held\n",
                journal_.c_str(), bytes.empty() ? "it is empty" : "it is not a journal of matches", aside.c_str());
            return;
        }

        std::string cut;
        std::vector<std::string> notes;
        size_t records = 0;
        size_t pos = framedJournal ? journalHeader.size() : 0;
        while (pos < bytes.size()) {
            const size_t nl = bytes.find('\n', pos);
            const size_t end = nl == std::string::npos ? bytes.size() : nl + 1;
            const std::string_view line(bytes.data() + pos, (nl == std::string::npos ? bytes.size() : nl) - pos);
            std::string why;
            bool whole = false;
            if (nl == std::string::npos) {
                why = "a record torn off before its end";
            } else if (oldJournal) {
                whole = applyOld(line, why);
            } else if (const auto payload = unframed(line, why)) {
                whole = apply(*payload, why);
            }
            if (whole) {
                ++records;
            } else if (!line.empty() || nl == std::string::npos) {
                notes.push_back(std::to_string(end - pos) + " bytes at byte " + std::to_string(pos) + " (" + why +
                                ") after " + std::to_string(records) + " whole records");
                cut.append(bytes, pos, end - pos);
            }
            pos = end;
        }
        if (cut.empty()) return;
        // What was cut is kept beside the journal, which compact() then writes anew without it.
        const std::filesystem::path aside = besides(journal_, "cut");
        writeSynced(aside, O_EXCL, cut);
        for (const std::string& note : notes)
            std::fprintf(stderr, "darts_server: %s: cut %s; kept in %s\n", journal_.c_str(), note.c_str(),
                         aside.c_str());
    }

    // One record of the journal; false (and why) when it cannot be applied.
    bool apply(std::string_view payload, std::string& why) {
        const json j = json::parse(payload, nullptr, false);
        if (!j.is_object()) {
            why = "a record that is not JSON";
            return false;
        }
        try {
            if (j.contains("x")) {
                matches_.erase(j.at("x").get<std::string>());
                return true;
            }
            const size_t from = j.at("from").get<size_t>();
            MatchRecord r = recordFromJson(j.at("m"));
            if (from > 0) {
                const auto before = matches_.find(r.code);
                if (before == matches_.end() || before->second.darts.size() < from) {
                    why = "the darts of match " + r.code + " from the " + std::to_string(from + 1) +
                          "th, without those before them";
                    return false;
                }
                std::vector<ThrownDart> darts(before->second.darts.begin(),
                                              before->second.darts.begin() + static_cast<std::ptrdiff_t>(from));
                darts.insert(darts.end(), r.darts.begin(), r.darts.end());
                r.darts = std::move(darts);
            }
            const std::string code = r.code;
            matches_[code] = std::move(r);
            return true;
        } catch (const std::exception& e) {
            why = e.what();
            return false;
        }
    }

    // A line of a journal of before: one whole match as JSON.
    bool applyOld(std::string_view line, std::string& why) {
        const json j = json::parse(line, nullptr, false);
        if (j.is_discarded()) {
            why = "a line that is not JSON";
            return false;
        }
        try {
            MatchRecord r = recordFromJson(j);
            const std::string code = r.code;
            matches_[code] = std::move(r);
            return true;
        } catch (const std::exception& e) {
            why = e.what();
            return false;
        }
    }

    // Writes the journal anew (one record a match) beside the old one and puts it in its place;
    // the old one stays in use when any step fails.
    void compact() {
        std::string text = journalHeader;
        for (const auto& [code, r] : matches_) text += framed(json{{"from", 0}, {"m", toJson(r)}}.dump());
        writeSynced(fresh_, O_TRUNC, text);
        std::filesystem::rename(fresh_, journal_);
        syncFolder(folder_);
        const int appending = ::open(journal_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (appending < 0) throw std::system_error(errno, std::generic_category(), "opening " + journal_.string());
        if (fd_ >= 0) ::close(fd_);
        fd_ = appending;
        size_ = live_ = written_ = text.size();
        journaled_.clear();
        for (const auto& [code, r] : matches_) journaled_[code] = r.darts.size();
    }

    std::filesystem::path folder_, journal_, fresh_;
    std::map<std::string, MatchRecord> matches_;
    std::set<std::string> dirty_;  // changed (or removed) since the last flush
    // Each changed match as the journal has it (nothing: a match the journal does not hold).
    std::map<std::string, std::optional<MatchRecord>> undo_;
    std::map<std::string, size_t> journaled_;  // the darts of each match the journal holds
    int fd_ = -1;
    size_t size_ = 0;  // of the journal, up to its last whole record
    size_t written_ = 0, live_ = 0, compactSlack_ = 1 << 20;
    uint64_t changes_ = 0;
};

}  // namespace

std::unique_ptr<Store> makeFileStore(const std::filesystem::path& folder) {
    return std::make_unique<FileStore>(folder);
}

}  // namespace server
