// Matches kept in memory and in one file each. A file is written whole to CODE.json.new, synced
// to the disk, renamed over CODE.json and the folder synced, so that a process killed at any
// moment leaves either the old match or the new one, never a torn file.
#include "server/Store.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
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
    explicit FileStore(std::filesystem::path folder) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
            try {
                std::ifstream in(entry.path());
                std::stringstream text;
                text << in.rdbuf();
                MatchRecord r = recordFromJson(nlohmann::json::parse(text.str()));
                // Nobody is connected to a server that has just started.
                for (Seat& s : r.seats) {
                    if (s.connections > 0) s.awaySince = now;
                    s.connections = 0;
                }
                matches_[r.code] = std::move(r);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "darts_server: %s: left out (%s)\n", entry.path().c_str(), e.what());
            }
        }
    }

    bool create(const MatchRecord& record) override {
        if (matches_.count(record.code)) return false;
        write(record);
        matches_[record.code] = record;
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
        write(next);  // durable before anyone hears of it
        it->second = std::move(next);
        changed = true;
        return it->second;
    }

    size_t size() override { return matches_.size(); }

private:
    void write(const MatchRecord& record) {
        const std::filesystem::path target = folder_ / (record.code + ".json");
        const std::filesystem::path fresh = folder_ / (record.code + ".json.new");
        const std::string text = toJson(record).dump();
        const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "creating " + fresh.string());
        try {
            writeAll(fd, text, fresh);
            if (::fsync(fd) != 0) throw std::system_error(errno, std::generic_category(), "syncing " + fresh.string());
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        std::filesystem::rename(fresh, target);
        syncFolder(folder_);
    }

    std::filesystem::path folder_;
    std::map<std::string, MatchRecord> matches_;
};

}  // namespace

std::unique_ptr<Store> makeFileStore(const std::filesystem::path& folder) {
    return std::make_unique<FileStore>(folder);
}

}  // namespace server
