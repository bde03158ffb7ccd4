// Matches kept in memory and in a journal: at each flush every match changed since the last one
// is appended to DIR/journal.log as one line (the whole match), and the file is synced once, so
// many darts share one sync of the disk. A process killed (or a machine stopped) at any moment
// leaves the journal with at most a torn last line, which a restarted server leaves out: those
// changes were never acknowledged. When the journal has grown well past the matches it holds, it
// is written again with one line a match to DIR/journal.log.new, synced, renamed over the old
// one and the folder synced.
#include "server/Store.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <set>
#include <stdexcept>
#include <system_error>

namespace server {

namespace {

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

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "opening " + folder.string());
    ::fsync(fd);
    ::close(fd);
}

class FileStore final : public Store {
public:
    explicit FileStore(std::filesystem::path folder)
        : folder_(std::move(folder)), journal_(folder_ / "journal.log"), fresh_(folder_ / "journal.log.new") {
        std::filesystem::create_directories(folder_);
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        std::ifstream in(journal_, std::ios::binary);
        size_t lines = 0;
        for (std::string line; std::getline(in, line);) {
            ++lines;
            const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded()) continue;  // a line torn by a stop in the middle of a write
            try {
                MatchRecord r = recordFromJson(j);
                matches_[r.code] = std::move(r);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "darts_server: %s: a match left out (%s)\n", journal_.c_str(), e.what());
            }
        }
        // Nobody is connected to a server that has just started.
        for (auto& [code, r] : matches_)
            for (Seat& seat : r.seats) {
                if (seat.connections > 0) seat.awaySince = now;
                seat.connections = 0;
                seat.processes.clear();
            }
        // Start from a journal of one line a match, so that a torn line is never followed by more.
        compact();
        fd_ = ::open(journal_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "opening " + journal_.string());
        (void)lines;
    }
    ~FileStore() override {
        if (fd_ >= 0) ::close(fd_);
    }

    bool create(const MatchRecord& record) override {
        if (matches_.count(record.code)) return false;
        matches_[record.code] = record;
        dirty_.insert(record.code);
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
        it->second = std::move(next);
        dirty_.insert(code);  // on the disk at the next flush, before anyone hears of it
        changed = true;
        return it->second;
    }

    size_t size() override { return matches_.size(); }

    void flush() override {
        if (dirty_.empty()) return;
        std::string lines;
        for (const std::string& code : dirty_) {
            lines += toJson(matches_.at(code)).dump();
            lines += '\n';
        }
        writeAll(fd_, lines, journal_);
        if (::fdatasync(fd_) != 0)
            throw std::system_error(errno, std::generic_category(), "syncing " + journal_.string());
        written_ += lines.size();
        dirty_.clear();
        // Written again once it holds four times what the matches take.
        if (written_ > 4 * live_ + (1 << 20)) {
            ::close(fd_);
            fd_ = -1;
            compact();
            fd_ = ::open(journal_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "opening " + journal_.string());
        }
    }

private:
    void compact() {
        std::string text;
        for (const auto& [code, r] : matches_) {
            text += toJson(r).dump();
            text += '\n';
        }
        const int fd = ::open(fresh_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "creating " + fresh_.string());
        try {
            writeAll(fd, text, fresh_);
            if (::fsync(fd) != 0) throw std::system_error(errno, std::generic_category(), "syncing " + fresh_.string());
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        std::filesystem::rename(fresh_, journal_);
        syncFolder(folder_);
        live_ = text.size();
        written_ = text.size();
    }

    std::filesystem::path folder_, journal_, fresh_;
    std::map<std::string, MatchRecord> matches_;
    std::set<std::string> dirty_;
    int fd_ = -1;
    size_t written_ = 0, live_ = 0;
};

}  // namespace

std::unique_ptr<Store> makeFileStore(const std::filesystem::path& folder) {
    return std::make_unique<FileStore>(folder);
}

}  // namespace server
