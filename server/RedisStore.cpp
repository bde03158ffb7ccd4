// Matches kept in Redis, so that any number of server processes serve any match. A dart is
// applied with optimistic locking: WATCH the match, read it, apply the dart here, then write it
// back and publish the notice in one MULTI/EXEC; when another process changed the match in
// between, EXEC does nothing and the change is tried again on the new match. A dart is
// acknowledged only after EXEC, so a process killed at any moment loses no acknowledged dart.
#include "server/Store.h"

#include <hiredis/hiredis.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

namespace server {

namespace {

const std::string noticeChannel = "darts:notice";
const std::string codesKey = "darts:codes";
std::string matchKey(const std::string& code) { return "darts:match:" + code; }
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

class RedisStore final : public Store {
public:
    RedisStore(const std::string& url, std::function<void(std::function<void()>)> post)
        : address_(parseUrl(url)), commands_(address_), post_(std::move(post)), self_(processId()) {
        commands_.run({"PING"});  // fail at start-up, not at the first match
    }

    ~RedisStore() override {
        stopping_ = true;
        if (subscriber_.joinable()) subscriber_.detach();  // blocked in a read; the process is ending
    }

    bool create(const MatchRecord& record) override {
        const Reply r = commands_.run({"SET", matchKey(record.code), toJson(record).dump(), "NX"});
        if (r->type == REDIS_REPLY_NIL) return false;
        commands_.run({"SADD", codesKey, record.code});
        return true;
    }

    std::optional<MatchRecord> load(const std::string& code) override {
        const Reply r = commands_.run({"GET", matchKey(code)});
        if (r->type != REDIS_REPLY_STRING) return std::nullopt;
        return recordFromJson(nlohmann::json::parse(std::string(r->str, r->len)));
    }

    std::optional<MatchRecord> update(const std::string& code, const std::function<bool(MatchRecord&)>& change,
                                      const std::string& notice, bool& changed) override {
        changed = false;
        const std::string key = matchKey(code);
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Two round trips: WATCH and GET together, then the transaction in one go.
            const std::vector<Reply> read = commands_.pipeline({{"WATCH", key}, {"GET", key}});
            const Reply& got = read[1];
            if (got->type != REDIS_REPLY_STRING) {
                commands_.run({"UNWATCH"});
                return std::nullopt;
            }
            MatchRecord record = recordFromJson(nlohmann::json::parse(std::string(got->str, got->len)));
            if (!change(record)) {
                commands_.run({"UNWATCH"});
                return record;
            }
            const std::string message = nlohmann::json{{"from", self_}, {"code", code}, {"notice", notice}}.dump();
            const std::vector<Reply> written = commands_.pipeline(
                {{"MULTI"}, {"SET", key, toJson(record).dump()}, {"PUBLISH", noticeChannel, message}, {"EXEC"}});
            for (const Reply& r : written)
                if (r->type == REDIS_REPLY_ERROR) throw std::runtime_error("Redis: " + std::string(r->str, r->len));
            const Reply& done = written[3];
            if (done->type == REDIS_REPLY_ARRAY) {
                changed = true;
                return record;
            }
            // Another process changed the match first: try again on what it wrote.
        }
        throw std::runtime_error("the match " + code + " changed under every try");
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
