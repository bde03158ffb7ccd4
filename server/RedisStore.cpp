// Matches kept in Redis, so that any number of server processes serve any match. A match is two
// keys: its settings and seats (darts:meta:CODE, small) and its darts (the list
// darts:darts:CODE), so that a dart writes the settings and pushes one dart rather than writing
// the whole match again. A dart is applied with optimistic locking: WATCH the match, read it,
// apply the dart here, then write it and publish the notice in one MULTI/EXEC; when another
// process changed the match in between, EXEC does nothing and the change is tried again on the
// new match. A dart is acknowledged only after EXEC, so a process killed at any moment loses no
// acknowledged dart. While Redis cannot be reached every change raises, and the server answers
// `unavailable`; the connection is made again at the next change.
#include "server/Store.h"

#include <hiredis/hiredis.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <thread>

namespace server {

namespace {

const std::string noticeChannel = "darts:notice";
const std::string codesKey = "darts:codes";
const std::string openKey = "darts:open";          // open matches by when they were made
const std::string finishedKey = "darts:finished";  // finished ones by when they ended
const std::string indexedKey = "darts:indexed";    // set once the two above hold every match
std::string metaKey(const std::string& code) { return "darts:meta:" + code; }
std::string dartsKey(const std::string& code) { return "darts:darts:" + code; }
// A whole match in one key, as servers of before kept it; moved to the two keys above when it
// next changes.
std::string oldKey(const std::string& code) { return "darts:match:" + code; }
std::string processKey(const std::string& process) { return "darts:process:" + process; }

struct RedisAddress {
    std::string host = "127.0.0.1";
    int port = 6379;
    int db = 0;
};

RedisAddress parseUrl(const std::string& url) {
    const std::string scheme = "redis://";
    if (url.rfind(scheme, 0) != 0) throw std::runtime_error("--redis takes redis://HOST:PORT[/DB], not '" + url + "'");
    RedisAddress a;
    std::string rest = url.substr(scheme.size());
    const size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        const std::string db = rest.substr(slash + 1);
        if (!db.empty()) a.db = std::stoi(db);
        rest = rest.substr(0, slash);
    }
    const size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
        a.port = std::stoi(rest.substr(colon + 1));
        rest = rest.substr(0, colon);
    }
    if (!rest.empty()) a.host = rest;
    return a;
}

struct ReplyDeleter {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

class Connection {
public:
    explicit Connection(RedisAddress address) : address_(std::move(address)) {}
    ~Connection() {
        if (c_) redisFree(c_);
    }

    // Runs one command; raises std::runtime_error when Redis cannot be reached.
    Reply run(const std::vector<std::string>& args) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            connect();
            std::vector<const char*> argv;
            std::vector<size_t> lengths;
            for (const std::string& a : args) {
                argv.push_back(a.data());
                lengths.push_back(a.size());
            }
            auto* reply = static_cast<redisReply*>(
                redisCommandArgv(c_, static_cast<int>(args.size()), argv.data(), lengths.data()));
            if (reply) {
                if (reply->type == REDIS_REPLY_ERROR) {
                    const std::string message(reply->str, reply->len);
                    freeReplyObject(reply);
                    throw std::runtime_error("Redis: " + message);
                }
                return Reply(reply);
            }
            // The connection broke: once more on a new one, unless inside a transaction.
            redisFree(c_);
            c_ = nullptr;
            if (args[0] == "EXEC" || args[0] == "MULTI" || (args[0] == "SET" && args.size() == 3)) break;
        }
        throw std::runtime_error("Redis cannot be reached at " + address_.host + ":" + std::to_string(address_.port));
    }

    // Several commands sent together and their replies read together: one round trip.
    std::vector<Reply> pipeline(const std::vector<std::vector<std::string>>& commands) {
        connect();
        for (const auto& args : commands) {
            std::vector<const char*> argv;
            std::vector<size_t> lengths;
            for (const std::string& a : args) {
                argv.push_back(a.data());
                lengths.push_back(a.size());
            }
            redisAppendCommandArgv(c_, static_cast<int>(args.size()), argv.data(), lengths.data());
        }
        std::vector<Reply> replies;
        for (size_t i = 0; i < commands.size(); ++i) {
            void* raw = nullptr;
            if (redisGetReply(c_, &raw) != REDIS_OK || !raw) {
                redisFree(c_);
                c_ = nullptr;
                throw std::runtime_error("Redis cannot be reached at " + address_.host + ":" +
                                         std::to_string(address_.port));
            }
            replies.emplace_back(static_cast<redisReply*>(raw));
        }
        return replies;
    }

    redisContext* context() {
        connect();
        return c_;
    }

private:
    void connect() {
        if (c_) return;
        const timeval timeout{2, 0};
        c_ = redisConnectWithTimeout(address_.host.c_str(), address_.port, timeout);
        if (!c_ || c_->err) {
            const std::string why = c_ ? c_->errstr : "out of memory";
            if (c_) redisFree(c_);
            c_ = nullptr;
            throw std::runtime_error("Redis cannot be reached at " + address_.host + ":" +
                                     std::to_string(address_.port) + ": " + why);
        }
        if (address_.db != 0) {
            auto* r = static_cast<redisReply*>(redisCommand(c_, "SELECT %d", address_.db));
            if (r) freeReplyObject(r);
        }
    }

    RedisAddress address_;
    redisContext* c_ = nullptr;
};

std::string processId() {
    std::random_device rd;
    return std::to_string(rd()) + "-" + std::to_string(rd());
}

// A match as read from Redis, with what it takes to write it back.
struct Stored {
    MatchRecord record;
    size_t keptDarts = 0;  // in its list
    bool old = false;      // in the one key of before
};

class RedisStore final : public Store {
public:
    RedisStore(const std::string& url, std::function<void(std::function<void()>)> post)
        : address_(parseUrl(url)), commands_(address_), post_(std::move(post)), self_(processId()) {
        commands_.run({"PING"});  // fail at start-up, not at the first match
        index();
    }

    ~RedisStore() override {
        stopping_ = true;
        if (subscriber_.joinable()) subscriber_.detach();  // blocked in a read; the process is ending
    }

    bool create(const MatchRecord& record) override {
        const Reply r = commands_.run({"SET", metaKey(record.code), toJson(record, record.darts.size()).dump(), "NX"});
        if (r->type == REDIS_REPLY_NIL) return false;
        std::vector<std::vector<std::string>> more = {{"SADD", codesKey, record.code},
                                                      {"ZADD", openKey, std::to_string(record.created), record.code}};
        if (!record.darts.empty()) more.push_back(pushDarts(record, 0));
        commands_.pipeline(more);
        return true;
    }

    std::optional<MatchRecord> load(const std::string& code) override {
        const std::vector<Reply> read = commands_.pipeline(readCommands(code));
        std::optional<Stored> s = parse(read, 0);
        if (!s) return std::nullopt;
        return std::move(s->record);
    }

    std::optional<MatchRecord> update(const std::string& code, const std::function<bool(MatchRecord&)>& change,
                                      const std::string& notice, bool& changed) override {
        changed = false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Two round trips: WATCH and the reads together, then the transaction in one go.
            std::vector<std::vector<std::string>> reads = {{"WATCH", metaKey(code), oldKey(code)}};
            for (auto& c : readCommands(code)) reads.push_back(std::move(c));
            const std::vector<Reply> read = commands_.pipeline(reads);
            std::optional<Stored> s = parse(read, 1);
            if (!s) {
                commands_.run({"UNWATCH"});
                return std::nullopt;
            }
            const MatchRecord before = s->record;
            MatchRecord& record = s->record;
            if (!change(record)) {
                commands_.run({"UNWATCH"});
                return record;
            }
            std::vector<std::vector<std::string>> write = {
                {"MULTI"}, {"SET", metaKey(code), toJson(record, record.darts.size()).dump()}};
            if (s->old || record.darts.size() < s->keptDarts) {
                write.push_back({"DEL", oldKey(code), dartsKey(code)});
                if (!record.darts.empty()) write.push_back(pushDarts(record, 0));
            } else if (record.darts.size() > s->keptDarts) {
                write.push_back(pushDarts(record, s->keptDarts));
            }
            if (record.full() && !before.full()) write.push_back({"ZREM", openKey, code});
            if (record.finished != 0 && before.finished == 0)
                write.push_back({"ZADD", finishedKey, std::to_string(record.finished), code});
            write.push_back({"PUBLISH", noticeChannel, noticeOf(code, notice)});
            write.push_back({"EXEC"});
            const std::vector<Reply> written = commands_.pipeline(write);
            for (const Reply& r : written)
                if (r->type == REDIS_REPLY_ERROR) throw std::runtime_error("Redis: " + std::string(r->str, r->len));
            if (written.back()->type == REDIS_REPLY_ARRAY) {
                changed = true;
                return record;
            }
            // Another process changed the match first: try again on what it wrote.
        }
        throw std::runtime_error("the match " + code + " changed under every try");
    }

    bool remove(const std::string& code, const std::function<bool(const MatchRecord&)>& due,
                const std::string& notice) override {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::vector<std::vector<std::string>> reads = {{"WATCH", metaKey(code), oldKey(code)}};
            for (auto& c : readCommands(code)) reads.push_back(std::move(c));
            const std::optional<Stored> s = parse(commands_.pipeline(reads), 1);
            if (!s || !due(s->record)) {
                commands_.run({"UNWATCH"});
                if (!s)
                    commands_.pipeline(
                        {{"SREM", codesKey, code}, {"ZREM", openKey, code}, {"ZREM", finishedKey, code}});
                return false;
            }
            const std::vector<Reply> written = commands_.pipeline({{"MULTI"},
                                                                   {"DEL", metaKey(code), dartsKey(code), oldKey(code)},
                                                                   {"SREM", codesKey, code},
                                                                   {"ZREM", openKey, code},
                                                                   {"ZREM", finishedKey, code},
                                                                   {"PUBLISH", noticeChannel, noticeOf(code, notice)},
                                                                   {"EXEC"}});
            for (const Reply& r : written)
                if (r->type == REDIS_REPLY_ERROR) throw std::runtime_error("Redis: " + std::string(r->str, r->len));
            if (written.back()->type == REDIS_REPLY_ARRAY) return true;
        }
        return false;
    }

    std::vector<std::string> due(int64_t openBefore, int64_t finishedBefore) override {
        // A few hundred at a time, so that the server's thread is never held for long.
        const std::vector<Reply> found = commands_.pipeline(
            {{"ZRANGEBYSCORE", openKey, "-inf", "(" + std::to_string(openBefore), "LIMIT", "0", "500"},
             {"ZRANGEBYSCORE", finishedKey, "-inf", "(" + std::to_string(finishedBefore), "LIMIT", "0", "500"}});
        std::vector<std::string> codes;
        for (const Reply& r : found)
            if (r->type == REDIS_REPLY_ARRAY)
                for (size_t i = 0; i < r->elements; ++i) codes.emplace_back(r->element[i]->str, r->element[i]->len);
        return codes;
    }

    size_t size() override {
        const Reply r = commands_.run({"SCARD", codesKey});
        return r->type == REDIS_REPLY_INTEGER ? static_cast<size_t>(r->integer) : 0;
    }

    std::string process() const override { return self_; }

    void keepAlive(int seconds) override {
        commands_.run({"SET", processKey(self_), "1", "EX", std::to_string(std::max(1, seconds))});
    }

    bool alive(const std::string& process) override {
        if (process == self_) return true;
        const Reply r = commands_.run({"EXISTS", processKey(process)});
        return r->type == REDIS_REPLY_INTEGER && r->integer > 0;
    }

    void onNotice(std::function<void(const std::string&, const std::string&)> handler) override {
        handler_ = std::move(handler);
        subscriber_ = std::thread([this] { listen(); });
    }

private:
    // The subscriber's own connection, on its own thread: each notice of another process is
    // handed to the server's thread.
    void listen() {
        while (!stopping_) {
            try {
                Connection c(address_);
                Reply sub(static_cast<redisReply*>(redisCommand(c.context(), "SUBSCRIBE %s", noticeChannel.c_str())));
                if (!sub) throw std::runtime_error("subscribe failed");
                while (!stopping_) {
                    void* raw = nullptr;
                    if (redisGetReply(c.context(), &raw) != REDIS_OK || !raw) throw std::runtime_error("lost");
                    Reply message(static_cast<redisReply*>(raw));
                    if (message->type != REDIS_REPLY_ARRAY || message->elements != 3) continue;
                    const std::string payload(message->element[2]->str, message->element[2]->len);
                    const nlohmann::json j = nlohmann::json::parse(payload, nullptr, false);
                    if (!j.is_object() || j.value("from", "") == self_) continue;
                    const std::string code = j.value("code", "");
                    const std::string notice = j.value("notice", "");
                    post_([this, code, notice] { handler_(code, notice); });
                }
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        }
    }

    static std::vector<std::vector<std::string>> readCommands(const std::string& code) {
        return {{"GET", metaKey(code)}, {"LRANGE", dartsKey(code), "0", "-1"}, {"GET", oldKey(code)}};
    }

    // The match from the replies to readCommands() (at `first` on), or nothing when there is none.
    static std::optional<Stored> parse(const std::vector<Reply>& read, size_t first) {
        const Reply& meta = read[first];
        const Reply& darts = read[first + 1];
        const Reply& old = read[first + 2];
        Stored s;
        if (meta->type == REDIS_REPLY_STRING) {
            s.record = recordFromJson(nlohmann::json::parse(std::string(meta->str, meta->len)));
            s.record.darts.clear();
            if (darts->type == REDIS_REPLY_ARRAY)
                for (size_t i = 0; i < darts->elements; ++i) {
                    const redisReply* d = darts->element[i];
                    try {
                        s.record.darts.push_back(dartFromJson(nlohmann::json::parse(std::string(d->str, d->len))));
                    } catch (const nlohmann::json::exception& e) {
                        throw std::runtime_error("a malformed dart in match " + s.record.code + ": " + e.what());
                    }
                }
            s.keptDarts = s.record.darts.size();
            return s;
        }
        if (old->type == REDIS_REPLY_STRING) {
            s.record = recordFromJson(nlohmann::json::parse(std::string(old->str, old->len)));
            s.old = true;
            return s;
        }
        return std::nullopt;
    }

    static std::vector<std::string> pushDarts(const MatchRecord& r, size_t from) {
        std::vector<std::string> push = {"RPUSH", dartsKey(r.code)};
        for (size_t i = from; i < r.darts.size(); ++i) push.push_back(dartJson(r.darts[i]).dump());
        return push;
    }

    std::string noticeOf(const std::string& code, const std::string& notice) const {
        return nlohmann::json{{"from", self_}, {"code", code}, {"notice", notice}}.dump();
    }

    // The first server of this kind on a Redis that matches of before are in: each match is put in
    // the open or finished index it belongs to, so that it too is let go in time.
    void index() {
        const Reply first = commands_.run({"SET", indexedKey, "1", "NX"});
        if (first->type == REDIS_REPLY_NIL) return;
        const Reply codes = commands_.run({"SMEMBERS", codesKey});
        if (codes->type != REDIS_REPLY_ARRAY) return;
        for (size_t i = 0; i < codes->elements; ++i) {
            const std::string code(codes->element[i]->str, codes->element[i]->len);
            try {
                const std::optional<MatchRecord> r = load(code);
                if (!r) continue;
                if (!r->full())
                    commands_.run({"ZADD", openKey, std::to_string(r->created), code});
                else if (r->finished != 0 || replay(*r).over)
                    commands_.run({"ZADD", finishedKey, std::to_string(r->finished ? r->finished : r->updated), code});
            } catch (const std::exception& e) {
                std::fprintf(stderr, "darts_server: match %s left out of the indexes: %s\n", code.c_str(), e.what());
            }
        }
    }

    RedisAddress address_;
    Connection commands_;
    std::function<void(std::function<void()>)> post_;
    std::string self_;
    std::function<void(const std::string&, const std::string&)> handler_;
    std::thread subscriber_;
    std::atomic<bool> stopping_{false};
};

}  // namespace

std::unique_ptr<Store> makeRedisStore(const std::string& url, std::function<void(std::function<void()>)> post) {
    return std::make_unique<RedisStore>(url, std::move(post));
}

}  // namespace server
