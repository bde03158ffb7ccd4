// Where the server keeps its matches: in memory and in a folder of files (one process), or in
// Redis (any number of processes). Every change goes through update(), which applies it
// atomically and makes it durable before returning, so a dart is acknowledged only once it is
// kept.
#pragma once

#include "server/MatchRecord.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace server {

class Store {
public:
    virtual ~Store() = default;

    // Adds a new match; false when its code is taken.
    virtual bool create(const MatchRecord& record) = 0;
    virtual std::optional<MatchRecord> load(const std::string& code) = 0;
    // Applies `change` to the match atomically; `change` returns false to leave it as it was.
    // `notice` (when the match changed) is told to the other server processes with the change.
    // Returns the match after the change (or as it stands, unchanged), or nothing for an unknown
    // code; `changed` says which.
    virtual std::optional<MatchRecord> update(const std::string& code, const std::function<bool(MatchRecord&)>& change,
                                              const std::string& notice, bool& changed) = 0;
    // Every match's code (for start-up housekeeping and the benchmark's figures).
    virtual size_t size() = 0;
    // Makes every change so far durable. The server calls it before it tells anyone of them, once
    // for all the changes of a turn of its loop, so that many darts share one sync of the disk.
    virtual void flush() {}
    // Called with (code, notice) for each change another process made, on the server's thread.
    virtual void onNotice(std::function<void(const std::string&, const std::string&)> handler) { (void)handler; }
    // This server process, as the records name it beside the connections it holds.
    virtual std::string process() const { return "local"; }
    // Says that this process is alive for `seconds` more; a process that stops saying so is taken
    // for dead, and the connections it held with it.
    virtual void keepAlive(int seconds) { (void)seconds; }
    // Whether the process named is alive. With one process there is no other (the file store
    // forgets every connection when it starts).
    virtual bool alive(const std::string& process) { return process == this->process(); }
};

// Matches in memory and in a journal in DIR (journal.log): each flush appends the matches that
// changed and syncs the file once; now and then the journal is written anew (a new file, synced,
// renamed over the old one). A restarted server reads them all back.
std::unique_ptr<Store> makeFileStore(const std::filesystem::path& folder);

// Matches in Redis (redis://HOST:PORT[/DB]): a match is the key darts:match:CODE, changed with
// WATCH and MULTI so that two processes never both apply a dart; changes are published on
// darts:notice. `post` runs a function on the server's thread.
std::unique_ptr<Store> makeRedisStore(const std::string& url, std::function<void(std::function<void()>)> post);

}  // namespace server
