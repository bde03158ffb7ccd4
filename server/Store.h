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
#include <vector>

namespace boost::asio {
class io_context;
}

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
    // Removes the match when `due` (given it as it stands) says so, atomically; true when it went.
    // `notice` is told to the other server processes.
    virtual bool remove(const std::string& code, const std::function<bool(const MatchRecord&)>& due,
                        const std::string& notice) = 0;
    // The codes of the matches that may be due for removal: open (no second player) since before
    // `openBefore`, or finished before `finishedBefore` (seconds since the epoch). remove() checks
    // each again.
    virtual std::vector<std::string> due(int64_t openBefore, int64_t finishedBefore) = 0;
    // How many matches are kept.
    virtual size_t size() = 0;
    // Makes every change so far durable. The server calls it before it tells anyone of them, once
    // for all the changes of a turn of its loop, so that many darts share one sync of the disk.
    // Raises std::runtime_error when they cannot be kept (a full disk); call discard() then.
    virtual void flush() {}
    // Forgets every change since the last flush that worked, so that what is in memory is what
    // is kept. The connections of the seats (which no restart keeps) stay as they are now.
    virtual void discard() {}
    // Counts the changes made so far (those not yet flushed among them), so that the server can
    // tell which requests changed a match.
    virtual uint64_t changes() const { return 0; }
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
    // This process holds a connection of the match (watch, from the first) or no longer does
    // (unwatch, after the last): the notices of other processes are heard for the matches
    // watched, and only for them.
    virtual void watch(const std::string& code) { (void)code; }
    virtual void unwatch(const std::string& code) { (void)code; }
    // Lets go of the store's connections while the event loop is still there (the process is
    // ending).
    virtual void close() {}
};

// Matches in memory and in a journal in DIR (journal.log): each flush appends what changed in
// each match (its settings and seats, and only the darts it did not have) as records framed with
// their length and a checksum, and syncs the file once; now and then the journal is written anew
// (a new file, synced, renamed over the old one). A restarted server reads them all back; a torn
// or damaged record is cut out (and kept in a file beside the journal), and a journal it cannot
// read at all is kept aside under another name.
std::unique_ptr<Store> makeFileStore(const std::filesystem::path& folder);

// Matches in Redis (redis://HOST:PORT[/DB]): a match is the key darts:meta:CODE (settings and
// seats), the list darts:darts:CODE (its darts, one pushed a dart) and its revision
// darts:rev:CODE; a change is one Lua script that checks the revision and the number of darts
// the change was made on, appends, and publishes the change on the match's own channel
// (darts:notice:CODE). Called in a Fiber, a command gives the thread back to `io` until Redis
// answers; outside one (at start-up) it waits.
std::unique_ptr<Store> makeRedisStore(const std::string& url, boost::asio::io_context& io);

}  // namespace server
