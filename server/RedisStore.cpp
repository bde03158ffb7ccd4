// Matches kept in Redis, so that any number of server processes serve any match. A match is its
// settings and seats (darts:meta:CODE, small), its darts (the list darts:darts:CODE, one pushed a
// dart) and its revision (darts:rev:CODE, counting the times the settings and seats were
// written; none is 0).
//
// A change is one round trip: a Lua script given the revision and the number of darts the change
// was made on refuses it when either moved (another process changed the match first: the match
// is read again and the change tried again on it), and otherwise pushes the new darts, writes
// the settings and seats only when they changed beyond the time of the change, and publishes
// the change on the match's own channel, darts:notice:CODE. A process subscribes to the
// channels of the matches it holds a connection of, and keeps those matches in memory: a notice
// carries what changed, so that the other player's process follows the match without reading
// it again, and the next dart there is again one round trip.
//
// The commands go over hiredis's asynchronous connections watched by the server's own event
// loop: the request waiting for Redis is a Fiber that gives the thread back until the reply is
// in, so a slow Redis holds up the requests that wait for it and nothing else (a ping is still
// answered). A dart is acknowledged only once the script has run, so a process killed at any
// moment loses no acknowledged dart. While Redis cannot be reached (or does not answer within a
// few seconds) every change raises, and the server answers `unavailable`.
//
// Matches written by servers of before are read as they are: the settings and seats with the
// list of darts (no revision key: revision 0), or a whole match in the one key darts:match:CODE,
// which the first change moves to the keys above.
#include "server/Fiber.h"
#include "server/Store.h"

#include <hiredis/async.h>
#include <hiredis/hiredis.h>
#include <sys/ioctl.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <stdexcept>

namespace server {

namespace {

namespace net = boost::asio;
using nlohmann::json;

const std::string codesKey = "darts:codes";
const std::string openKey = "darts:open";          // open matches by when they were made
const std::string finishedKey = "darts:finished";  // finished ones by when they ended
const std::string indexedKey = "darts:indexed";    // set once the two above hold every match
const std::string channelPrefix = "darts:notice:";
std::string metaKey(const std::string& code) { return "darts:meta:" + code; }
std::string dartsKey(const std::string& code) { return "darts:darts:" + code; }
std::string revKey(const std::string& code) { return "darts:rev:" + code; }
std::string channelOf(const std::string& code) { return channelPrefix + code; }
// A whole match in one key, as servers of before kept it; moved to the keys above when it next
// changes.
std::string oldKey(const std::string& code) { return "darts:match:" + code; }
std::string processKey(const std::string& process) { return "darts:process:" + process; }

// How long a request waits for Redis before it is answered `unavailable`.
constexpr auto answerWithin = std::chrono::seconds(5);

// KEYS: meta, darts, rev, old, open, finished. ARGV: the revision and the number of darts the
// change was made on, how it is written ("append"; "replace": the darts anew; "old": a match of
// the one key moved), the settings and seats ("" to leave them), "1" to take the match off the
// open ones, when it finished ("" if not), its code, its channel, the notice, then the darts to
// push. Answers 1 when written, 0 when the match moved meanwhile, -1 when it is gone.
const char* const changeScript = R"lua(
local rev = tonumber(redis.call('GET', KEYS[3]) or '0')
if rev ~= tonumber(ARGV[1]) then return 0 end
if ARGV[3] == 'old' then
  if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end
  if redis.call('EXISTS', KEYS[4]) == 0 then return -1 end
  redis.call('DEL', KEYS[4], KEYS[2])
else
  if redis.call('EXISTS', KEYS[1]) == 0 then return -1 end
  if redis.call('LLEN', KEYS[2]) ~= tonumber(ARGV[2]) then return 0 end
  if ARGV[3] == 'replace' then redis.call('DEL', KEYS[2]) end
end
if ARGV[4] ~= '' then
  redis.call('SET', KEYS[1], ARGV[4])
  redis.call('INCR', KEYS[3])
end
if ARGV[5] == '1' then redis.call('ZREM', KEYS[5], ARGV[7]) end
if ARGV[6] ~= '' then redis.call('ZADD', KEYS[6], ARGV[6], ARGV[7]) end
if #ARGV >= 10 then redis.call('RPUSH', KEYS[2], unpack(ARGV, 10, #ARGV)) end
redis.call('PUBLISH', ARGV[8], ARGV[9])
return 1
)lua";

// KEYS: meta, darts, rev, old, codes, open, finished. ARGV: the revision and number of darts the
// match was judged due on, its code, its channel, the notice. Answers 1 when removed, 0 when
// the match moved meanwhile.
const char* const removeScript = R"lua(
local rev = tonumber(redis.call('GET', KEYS[3]) or '0')
if rev ~= tonumber(ARGV[1]) or redis.call('LLEN', KEYS[2]) ~= tonumber(ARGV[2]) then return 0 end
redis.call('DEL', KEYS[1], KEYS[2], KEYS[3], KEYS[4])
redis.call('SREM', KEYS[5], ARGV[3])
redis.call('ZREM', KEYS[6], ARGV[3])
redis.call('ZREM', KEYS[7], ARGV[3])
redis.call('PUBLISH', ARGV[4], ARGV[5])
return 1
)lua";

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

std::string unreachable(const RedisAddress& a) {
    return "Redis cannot be reached at " + a.host + ":" + std::to_string(a.port);
}

// A reply, copied out of hiredis (which frees its own once the callback returns).
struct Value {
    int type = REDIS_REPLY_NIL;
    std::string str;
    long long integer = 0;
    std::vector<Value> elements;
    bool error() const { return type == REDIS_REPLY_ERROR; }
    bool text() const { return type == REDIS_REPLY_STRING || type == REDIS_REPLY_STATUS; }
};

Value copyOf(const redisReply* r) {
    Value v;
    v.type = r->type;
    if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_ERROR)
        v.str.assign(r->str, r->len);
    if (r->type == REDIS_REPLY_INTEGER) v.integer = r->integer;
    if (r->type == REDIS_REPLY_ARRAY)
        for (size_t i = 0; i < r->elements; ++i) v.elements.push_back(copyOf(r->element[i]));
    return v;
}

using Command = std::vector<std::string>;

struct Argv {
    explicit Argv(const Command& args) {
        for (const std::string& a : args) {
            pointers.push_back(a.data());
            lengths.push_back(a.size());
        }
    }
    int count() const { return static_cast<int>(pointers.size()); }
    std::vector<const char*> pointers;
    std::vector<size_t> lengths;
};

// A connection that waits for each reply: for start-up, before the event loop runs.
class Connection {
public:
    explicit Connection(RedisAddress address) : address_(std::move(address)) {}
    ~Connection() {
        if (c_) redisFree(c_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Several commands sent together and their replies read together: one round trip.
    std::vector<Value> pipeline(const std::vector<Command>& commands) {
        connect();
        for (const Command& args : commands) {
            Argv argv(args);
            redisAppendCommandArgv(c_, argv.count(), argv.pointers.data(), argv.lengths.data());
        }
        std::vector<Value> replies;
        for (size_t i = 0; i < commands.size(); ++i) {
            void* raw = nullptr;
            if (redisGetReply(c_, &raw) != REDIS_OK || !raw) {
                redisFree(c_);
                c_ = nullptr;
                throw std::runtime_error(unreachable(address_));
            }
            replies.push_back(copyOf(static_cast<redisReply*>(raw)));
            freeReplyObject(raw);
        }
        return replies;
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
            throw std::runtime_error(unreachable(address_) + ": " + why);
        }
        redisSetTimeout(c_, timeval{5, 0});
        if (address_.db != 0) {
            auto* r = static_cast<redisReply*>(redisCommand(c_, "SELECT %d", address_.db));
            if (r) freeReplyObject(r);
        }
    }

    RedisAddress address_;
    redisContext* c_ = nullptr;
};

// hiredis's asynchronous context on the server's event loop: its socket is watched by Asio and
// hiredis is told when it can be read or written. Commands given before the connection is made
// are sent once it is.
class AsyncLink {
public:
    // `lost` is called (on the loop) when the connection goes or cannot be made.
    AsyncLink(net::io_context& io, RedisAddress address, std::function<void()> lost)
        : io_(io), address_(std::move(address)), lost_(std::move(lost)) {}
    AsyncLink(const AsyncLink&) = delete;
    AsyncLink& operator=(const AsyncLink&) = delete;

    // Sends a command; `fn` is called with `privdata` and each reply (a null reply when the
    // connection went). False when it could not even be sent.
    bool send(const Command& args, redisCallbackFn* fn, void* privdata) {
        if (!ac_ && !connect()) return false;
        Argv argv(args);
        return redisAsyncCommandArgv(ac_, fn, privdata, argv.count(), argv.pointers.data(), argv.lengths.data()) ==
               REDIS_OK;
    }

    // Sends a command; `done` is given its reply, or nothing when the connection went.
    void send(const Command& args, std::function<void(const Value*)> done) {
        auto* held = new std::function<void(const Value*)>(std::move(done));
        if (!send(args, &AsyncLink::answered, held)) {
            (*held)(nullptr);
            delete held;
        }
    }

    bool connected() const { return ac_ != nullptr; }

    // Lets go of the connection without telling anyone waiting (the process is ending).
    void close() {
        if (!ac_) return;
        redisAsyncContext* ac = ac_;
        ac_ = nullptr;
        ac->data = nullptr;
        redisAsyncFree(ac);
    }

private:
    // What watches the socket for hiredis.
    struct Watch {
        Watch(net::io_context& io, redisAsyncContext* context) : descriptor(io, context->c.fd), ac(context) {}
        net::posix::stream_descriptor descriptor;
        redisAsyncContext* ac;
        bool wantRead = false, wantWrite = false, reading = false, writing = false;
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    };

    static void armRead(Watch* w) {
        if (w->reading) return;
        w->reading = true;
        w->descriptor.async_wait(
            net::posix::stream_descriptor::wait_read, [w, alive = w->alive](const boost::system::error_code& ec) {
                if (!*alive) return;
                w->reading = false;
                if (ec || !w->wantRead) return;
                redisAsyncContext* ac = w->ac;
                const int fd = ac->c.fd;
                redisAsyncHandleRead(ac);
                // hiredis reads a buffer at a time: whatever is left is read now.
                int waiting = 0;
                while (*alive && w->wantRead && ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0)
                    redisAsyncHandleRead(ac);
                if (*alive && w->wantRead) armRead(w);
            });
    }

    static void armWrite(Watch* w) {
        if (w->writing) return;
        w->writing = true;
        w->descriptor.async_wait(net::posix::stream_descriptor::wait_write,
                                 [w, alive = w->alive](const boost::system::error_code& ec) {
                                     if (!*alive) return;
                                     w->writing = false;
                                     if (ec || !w->wantWrite) return;
                                     redisAsyncHandleWrite(w->ac);
                                     if (*alive && w->wantWrite) armWrite(w);
                                 });
    }

    static void addRead(void* p) {
        auto* w = static_cast<Watch*>(p);
        w->wantRead = true;
        armRead(w);
    }
    static void delRead(void* p) { static_cast<Watch*>(p)->wantRead = false; }
    static void addWrite(void* p) {
        auto* w = static_cast<Watch*>(p);
        w->wantWrite = true;
        armWrite(w);
    }
    static void delWrite(void* p) { static_cast<Watch*>(p)->wantWrite = false; }
    static void cleanup(void* p) {
        auto* w = static_cast<Watch*>(p);
        *w->alive = false;
        w->descriptor.release();  // hiredis closes the socket itself
        delete w;
    }

    static void answered(redisAsyncContext*, void* reply, void* privdata) {
        auto* done = static_cast<std::function<void(const Value*)>*>(privdata);
        if (reply) {
            const Value v = copyOf(static_cast<redisReply*>(reply));
            (*done)(&v);
        } else {
            (*done)(nullptr);
        }
        delete done;
    }

    static void onConnect(const redisAsyncContext* ac, int status) {
        if (status == REDIS_OK || !ac->data) return;
        std::fprintf(stderr, "darts_server: cannot connect to Redis: %s\n", ac->errstr);
        // hiredis frees the context after this.
        auto* self = static_cast<AsyncLink*>(ac->data);
        self->ac_ = nullptr;
        net::post(self->io_, self->lost_);
    }

    static void onDisconnect(const redisAsyncContext* ac, int status) {
        if (!ac->data) return;
        if (status != REDIS_OK) std::fprintf(stderr, "darts_server: the connection to Redis broke: %s\n", ac->errstr);
        auto* self = static_cast<AsyncLink*>(ac->data);
        self->ac_ = nullptr;
        net::post(self->io_, self->lost_);
    }

    bool connect() {
        redisAsyncContext* ac = redisAsyncConnect(address_.host.c_str(), address_.port);
        if (!ac) return false;
        if (ac->err) {
            redisAsyncFree(ac);
            return false;
        }
        auto* w = new Watch(io_, ac);
        ac->ev.data = w;
        ac->ev.addRead = addRead;
        ac->ev.delRead = delRead;
        ac->ev.addWrite = addWrite;
        ac->ev.delWrite = delWrite;
        ac->ev.cleanup = cleanup;
        ac->data = this;
        ac_ = ac;
        redisAsyncSetConnectCallback(ac, onConnect);
        redisAsyncSetDisconnectCallback(ac, onDisconnect);
        if (address_.db != 0) {
            const std::string db = std::to_string(address_.db);
            const char* argv[] = {"SELECT", db.c_str()};
            const size_t lengths[] = {6, db.size()};
            redisAsyncCommandArgv(ac, nullptr, nullptr, 2, argv, lengths);
        }
        return true;
    }

    net::io_context& io_;
    RedisAddress address_;
    std::function<void()> lost_;
    redisAsyncContext* ac_ = nullptr;
};

std::string processId() {
    std::random_device rd;
    return std::to_string(rd()) + "-" + std::to_string(rd());
}

// A match as read from Redis, with what it takes to write it back.
struct Stored {
    MatchRecord record;
    int64_t rev = 0;
    size_t keptDarts = 0;  // in its list
    bool old = false;      // in the one key of before
};

class RedisStore final : public Store {
public:
    RedisStore(const std::string& url, net::io_context& io)
        : address_(parseUrl(url)),
          io_(io),
          startup_(address_),
          commands_(io, address_, [] {}),
          notices_(io, address_, [this] { lostNotices(); }),
          self_(processId()) {
        // Fail at start-up, not at the first match.
        const std::vector<Value> loaded =
            startup_.pipeline({{"PING"}, {"SCRIPT", "LOAD", changeScript}, {"SCRIPT", "LOAD", removeScript}});
        for (const Value& v : loaded)
            if (v.error()) throw std::runtime_error("Redis: " + v.str);
        changeSha_ = loaded[1].str;
        removeSha_ = loaded[2].str;
        index();
    }

    ~RedisStore() override { close(); }

    void close() override {
        closing_ = true;
        commands_.close();
        notices_.close();
    }

    bool create(const MatchRecord& record) override {
        const std::vector<Value> r =
            call({{"SET", metaKey(record.code), toJson(record, record.darts.size()).dump(), "NX"}});
        if (r[0].error()) throw std::runtime_error("Redis: " + r[0].str);
        if (r[0].type == REDIS_REPLY_NIL) return false;
        std::vector<Command> more = {{"SADD", codesKey, record.code},
                                     {"ZADD", openKey, std::to_string(record.created), record.code}};
        if (!record.darts.empty()) more.push_back(pushDarts(record, 0));
        call(more);
        return true;
    }

    std::optional<MatchRecord> load(const std::string& code) override {
        std::optional<Stored> s = read(code);
        if (!s) return std::nullopt;
        return std::move(s->record);
    }

    std::optional<MatchRecord> update(const std::string& code, const std::function<bool(MatchRecord&)>& change,
                                      const std::string& notice, bool& changed) override {
        changed = false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::optional<Stored> s = read(code);
            if (!s) return std::nullopt;
            const MatchRecord before = s->record;
            MatchRecord record = s->record;
            if (!change(record)) return record;

            // The settings and seats are written only when they changed beyond the time.
            MatchRecord unchangedMeta = before;
            unchangedMeta.updated = record.updated;
            const std::string meta = toJson(record, record.darts.size()).dump();
            const bool writeMeta = s->old || meta != toJson(unchangedMeta, unchangedMeta.darts.size()).dump();
            const char* mode = s->old ? "old" : record.darts.size() < s->keptDarts ? "replace" : "append";
            const size_t firstNew = std::string(mode) == "append" ? s->keptDarts : 0;
            const int64_t rev = s->rev + (writeMeta ? 1 : 0);
            json told = {{"from", self_},
                         {"code", code},
                         {"notice", notice},
                         {"rev", rev},
                         {"before", {s->rev, s->keptDarts}},
                         {"reload", std::string(mode) != "append"}};
            json darts = json::array();
            for (size_t i = firstNew; i < record.darts.size(); ++i) darts.push_back(dartJson(record.darts[i]));
            told["darts"] = darts;
            if (writeMeta) told["meta"] = json::parse(meta);

            Command script = {"EVALSHA",
                              changeSha_,
                              "6",
                              metaKey(code),
                              dartsKey(code),
                              revKey(code),
                              oldKey(code),
                              openKey,
                              finishedKey,
                              std::to_string(s->rev),
                              std::to_string(s->keptDarts),
                              mode,
                              writeMeta ? meta : "",
                              record.full() && !before.full() ? "1" : "0",
                              record.finished != 0 && before.finished == 0 ? std::to_string(record.finished) : "",
                              code,
                              channelOf(code),
                              told.dump()};
            for (const json& d : darts) script.push_back(d.dump());
            const Value answer = evaluate(script, changeScript);
            if (answer.integer == -1) {
                forget(code);
                return std::nullopt;
            }
            if (answer.integer == 1) {
                changed = true;
                remember(code, record, rev);
                return record;
            }
            // Another process changed the match first: read it again and try again on it.
            forget(code);
        }
        throw std::runtime_error("the match " + code + " changed under every try");
    }

    bool remove(const std::string& code, const std::function<bool(const MatchRecord&)>& due,
                const std::string& notice) override {
        for (int attempt = 0; attempt < 100; ++attempt) {
            forget(code);
            const std::optional<Stored> s = read(code);
            if (!s) {
                call({{"SREM", codesKey, code}, {"ZREM", openKey, code}, {"ZREM", finishedKey, code}});
                return false;
            }
            if (!due(s->record)) return false;
            const json told = {{"from", self_}, {"code", code}, {"notice", notice}};
            const Value answer = evaluate({"EVALSHA", removeSha_, "7", metaKey(code), dartsKey(code), revKey(code),
                                           oldKey(code), codesKey, openKey, finishedKey, std::to_string(s->rev),
                                           std::to_string(s->keptDarts), code, channelOf(code), told.dump()},
                                          removeScript);
            if (answer.integer == 1) {
                forget(code);
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> due(int64_t openBefore, int64_t finishedBefore) override {
        // A few hundred at a time.
        const std::vector<Value> found =
            call({{"ZRANGEBYSCORE", openKey, "-inf", "(" + std::to_string(openBefore), "LIMIT", "0", "500"},
                  {"ZRANGEBYSCORE", finishedKey, "-inf", "(" + std::to_string(finishedBefore), "LIMIT", "0", "500"}});
        std::vector<std::string> codes;
        for (const Value& r : found)
            for (const Value& e : r.elements) codes.push_back(e.str);
        return codes;
    }

    size_t size() override {
        const std::vector<Value> r = call({{"SCARD", codesKey}});
        return r[0].type == REDIS_REPLY_INTEGER ? static_cast<size_t>(r[0].integer) : 0;
    }

    std::string process() const override { return self_; }

    void keepAlive(int seconds) override {
        call({{"SET", processKey(self_), "1", "EX", std::to_string(std::max(1, seconds))}});
    }

    bool alive(const std::string& process) override {
        if (process == self_) return true;
        const std::vector<Value> r = call({{"EXISTS", processKey(process)}});
        return r[0].type == REDIS_REPLY_INTEGER && r[0].integer > 0;
    }

    void onNotice(std::function<void(const std::string&, const std::string&)> handler) override {
        handler_ = std::move(handler);
    }

    void watch(const std::string& code) override {
        Channel& c = channels_[code];
        c.wanted = true;
        if (c.state == Channel::Off) subscribe(code, c);
        if (c.state == Channel::On || !Fiber::current()) return;
        // Until Redis says the channel is heard, so that no notice after the change that seats
        // the phone is missed.
        auto w = std::make_shared<Wait>(io_);
        w->fiber = Fiber::current();
        c.waiting.push_back(w);
        waitFor(w);
    }

    void unwatch(const std::string& code) override {
        forget(code);
        const auto it = channels_.find(code);
        if (it == channels_.end()) return;
        Channel& c = it->second;
        c.wanted = false;
        if (c.state == Channel::On || c.state == Channel::Subscribing) unsubscribe(code, c);
    }

private:
    // A request's wait for Redis: the fiber goes on once every reply is in, the connection went,
    // or Redis has not answered in time.
    // The fiber is resumed from the loop itself, never from inside hiredis's callbacks, so that
    // what it does next (more commands, or a connection let go) does not reach back into them.
    struct Wait : std::enable_shared_from_this<Wait> {
        explicit Wait(net::io_context& loop) : io(loop) {}
        net::io_context& io;
        Fiber* fiber = nullptr;
        size_t pending = 0;
        std::vector<Value> replies;
        bool lost = false, late = false, resumed = false, suspended = false;
        void finish() {
            if (resumed) return;
            resumed = true;
            net::post(io, [self = shared_from_this()] { self->fiber->resume(); });
        }
    };

    // A match's channel on the subscriber's connection.
    struct Channel {
        enum State { Off, Subscribing, On, Unsubscribing } state = Off;
        bool wanted = false;  // a connection of the match is held here
        std::vector<std::shared_ptr<Wait>> waiting;
    };

    // A match kept in memory while its channel is heard: what it was when last read or changed,
    // and its revision.
    struct Cached {
        MatchRecord record;
        int64_t rev = 0;
    };

    void waitFor(const std::shared_ptr<Wait>& w) {
        net::steady_timer timer(io_, answerWithin);
        timer.async_wait([w](const boost::system::error_code& ec) {
            if (ec || w->resumed) return;
            w->late = true;
            w->finish();
        });
        Fiber::suspend();
        timer.cancel();
    }

    // Runs the commands in one round trip: in a fiber, giving the thread back meanwhile; at
    // start-up, waiting. Raises std::runtime_error when Redis cannot be reached.
    std::vector<Value> call(const std::vector<Command>& commands) {
        if (!Fiber::current()) return startup_.pipeline(commands);
        auto w = std::make_shared<Wait>(io_);
        w->fiber = Fiber::current();
        w->pending = commands.size();
        w->replies.resize(commands.size());
        for (size_t i = 0; i < commands.size(); ++i)
            commands_.send(commands[i], [this, w, i](const Value* v) {
                if (w->late || closing_) return;
                if (v)
                    w->replies[i] = *v;
                else
                    w->lost = true;
                if (--w->pending == 0 && w->suspended) w->finish();
            });
        if (w->pending > 0) {
            w->suspended = true;
            waitFor(w);
        }
        if (closing_) throw std::runtime_error("the server is stopping");
        if (w->late)
            throw std::runtime_error("Redis did not answer within " + std::to_string(answerWithin.count()) + " s");
        if (w->lost) throw std::runtime_error(unreachable(address_));
        return std::move(w->replies);
    }

    // EVALSHA, or EVAL with the script itself when Redis does not have it (started again since).
    Value evaluate(Command command, const char* script) {
        Value answer = call({command})[0];
        if (answer.error() && answer.str.rfind("NOSCRIPT", 0) == 0) {
            command[0] = "EVAL";
            command[1] = script;
            answer = call({command})[0];
        }
        if (answer.error()) throw std::runtime_error("Redis: " + answer.str);
        return answer;
    }

    // The match: from memory when its channel is heard and it is kept, else read from Redis in
    // one round trip.
    std::optional<Stored> read(const std::string& code) {
        if (const auto kept = cache_.find(code); kept != cache_.end()) {
            Stored s;
            s.record = kept->second.record;
            s.rev = kept->second.rev;
            s.keptDarts = s.record.darts.size();
            return s;
        }
        const uint64_t generation = generation_;
        const std::vector<Value> r = call({{"GET", metaKey(code)},
                                           {"LRANGE", dartsKey(code), "0", "-1"},
                                           {"GET", oldKey(code)},
                                           {"GET", revKey(code)}});
        for (const Value& v : r)
            if (v.error()) throw std::runtime_error("Redis: " + v.str);
        std::optional<Stored> s = parse(code, r);
        // Kept only when no notice came meanwhile that it may be older than.
        if (s && !s->old && generation == generation_ && heard(code)) remember(code, s->record, s->rev);
        return s;
    }

    bool heard(const std::string& code) const {
        const auto it = channels_.find(code);
        return it != channels_.end() && it->second.state == Channel::On && it->second.wanted;
    }

    void remember(const std::string& code, const MatchRecord& record, int64_t rev) {
        if (heard(code)) cache_[code] = Cached{record, rev};
    }

    void forget(const std::string& code) {
        cache_.erase(code);
        ++generation_;
    }

    static std::optional<Stored> parse(const std::string& code, const std::vector<Value>& read) {
        const Value& meta = read[0];
        const Value& darts = read[1];
        const Value& old = read[2];
        const Value& rev = read[3];
        Stored s;
        try {
            if (meta.type == REDIS_REPLY_STRING) {
                s.record = recordFromJson(json::parse(meta.str));
                s.record.darts.clear();
                for (const Value& d : darts.elements) s.record.darts.push_back(dartFromJson(json::parse(d.str)));
                s.keptDarts = s.record.darts.size();
                s.rev = rev.type == REDIS_REPLY_STRING ? std::stoll(rev.str) : 0;
                return s;
            }
            if (old.type == REDIS_REPLY_STRING) {
                s.record = recordFromJson(json::parse(old.str));
                s.rev = rev.type == REDIS_REPLY_STRING ? std::stoll(rev.str) : 0;
                s.old = true;
                return s;
            }
        } catch (const nlohmann::json::exception& e) {
            throw std::runtime_error("the match " + code + " in Redis cannot be read: " + e.what());
        } catch (const std::logic_error& e) {
            throw std::runtime_error("the match " + code + " in Redis cannot be read: " + e.what());
        }
        return std::nullopt;
    }

    static Command pushDarts(const MatchRecord& r, size_t from) {
        Command push = {"RPUSH", dartsKey(r.code)};
        for (size_t i = from; i < r.darts.size(); ++i) push.push_back(dartJson(r.darts[i]).dump());
        return push;
    }

    // ---- The channels of the matches held here ----

    // The subscriber's connection is always subscribed to this process's own channel, so that it
    // never drops out of subscribed mode between the last match's channel going and the next
    // one coming (hiredis would take the next channel's replies for replies to commands).
    void ownChannel() {
        if (ownChannelAsked_) return;
        ownChannelAsked_ = true;
        notices_.send({"SUBSCRIBE", "darts:process-notice:" + self_}, &RedisStore::heardOnChannel, this);
    }

    void subscribe(const std::string& code, Channel& c) {
        ownChannel();
        c.state = Channel::Subscribing;
        if (!notices_.send({"SUBSCRIBE", channelOf(code)}, &RedisStore::heardOnChannel, this)) {
            c.state = Channel::Off;
            lostNotices();
        }
    }

    void unsubscribe(const std::string& code, Channel& c) {
        c.state = Channel::Unsubscribing;
        notices_.send({"UNSUBSCRIBE", channelOf(code)}, &RedisStore::heardOnChannel, this);
    }

    // Everything the subscriber's connection hears: a channel now heard, or no longer, or a
    // notice on one.
    static void heardOnChannel(redisAsyncContext*, void* reply, void* privdata) {
        auto* self = static_cast<RedisStore*>(privdata);
        if (!reply || self->closing_) return;
        const auto* r = static_cast<const redisReply*>(reply);
        if (r->type != REDIS_REPLY_ARRAY || r->elements != 3 || r->element[0]->type != REDIS_REPLY_STRING ||
            r->element[1]->type != REDIS_REPLY_STRING)
            return;
        const std::string kind(r->element[0]->str, r->element[0]->len);
        const std::string channel(r->element[1]->str, r->element[1]->len);
        if (channel.rfind(channelPrefix, 0) != 0) return;
        const std::string code = channel.substr(channelPrefix.size());
        if (kind == "message" && r->element[2]->type == REDIS_REPLY_STRING)
            self->heard(code, std::string(r->element[2]->str, r->element[2]->len));
        else if (kind == "subscribe")
            self->subscribed(code);
        else if (kind == "unsubscribe")
            self->unsubscribed(code);
    }

    void subscribed(const std::string& code) {
        const auto it = channels_.find(code);
        if (it == channels_.end()) return;
        Channel& c = it->second;
        if (c.state != Channel::Subscribing) return;
        c.state = Channel::On;
        auto waiting = std::move(c.waiting);
        c.waiting.clear();
        if (!c.wanted) unsubscribe(code, c);
        for (const auto& w : waiting) w->finish();
    }

    void unsubscribed(const std::string& code) {
        const auto it = channels_.find(code);
        if (it == channels_.end()) return;
        Channel& c = it->second;
        if (c.state != Channel::Unsubscribing) return;
        // Watched again meanwhile: subscribed again now that the old subscription has gone.
        if (c.wanted)
            subscribe(code, c);
        else if (c.waiting.empty())
            channels_.erase(it);
        else
            c.state = Channel::Off;
    }

    void heard(const std::string& code, const std::string& payload) {
        const json j = json::parse(payload, nullptr, false);
        if (!j.is_object() || j.value("from", "") == self_) return;
        const std::string notice = j.value("notice", "");
        keepUp(code, j);
        net::post(io_, [this, code, notice] {
            if (handler_) handler_(code, notice);
        });
    }

    // Brings the match kept in memory up to the change a notice tells of, when it is the very
    // change after it; otherwise forgets it (the next request reads it again).
    void keepUp(const std::string& code, const json& j) {
        ++generation_;
        const auto kept = cache_.find(code);
        if (kept == cache_.end()) return;
        try {
            const json& before = j.at("before");
            Cached& c = kept->second;
            if (j.value("reload", true) || before.at(0).get<int64_t>() != c.rev ||
                before.at(1).get<size_t>() != c.record.darts.size()) {
                cache_.erase(kept);
                return;
            }
            std::vector<ThrownDart> darts = std::move(c.record.darts);
            if (j.contains("meta")) c.record = recordFromJson(j["meta"]);
            for (const json& d : j.at("darts")) darts.push_back(dartFromJson(d));
            c.record.darts = std::move(darts);
            c.rev = j.at("rev").get<int64_t>();
        } catch (const std::exception&) {
            cache_.erase(kept);
        }
    }

    // The subscriber's connection went: what is kept may have missed notices, so it is
    // forgotten, and the channels are asked for again on a new connection in a moment.
    void lostNotices() {
        if (closing_) return;
        ownChannelAsked_ = false;
        cache_.clear();
        ++generation_;
        for (auto& [code, c] : channels_) c.state = Channel::Off;
        if (reconnecting_) return;
        reconnecting_ = true;
        auto timer = std::make_shared<net::steady_timer>(io_, std::chrono::milliseconds(200));
        timer->async_wait([this, timer](const boost::system::error_code& ec) {
            reconnecting_ = false;
            if (ec || closing_) return;
            for (auto it = channels_.begin(); it != channels_.end();) {
                if (!it->second.wanted && it->second.waiting.empty()) {
                    it = channels_.erase(it);
                    continue;
                }
                if (it->second.state == Channel::Off) subscribe(it->first, it->second);
                ++it;
            }
        });
    }

    // The first server of this kind on a Redis that matches of before are in: each match is put in
    // the open or finished index it belongs to, so that it too is let go in time.
    void index() {
        const std::vector<Value> first = startup_.pipeline({{"SET", indexedKey, "1", "NX"}});
        if (first[0].type == REDIS_REPLY_NIL) return;
        const std::vector<Value> codes = startup_.pipeline({{"SMEMBERS", codesKey}});
        for (const Value& member : codes[0].elements) {
            const std::string& code = member.str;
            try {
                const std::optional<MatchRecord> r = load(code);
                if (!r) continue;
                if (!r->full())
                    startup_.pipeline({{"ZADD", openKey, std::to_string(r->created), code}});
                else if (r->finished != 0 || replay(*r).over)
                    startup_.pipeline(
                        {{"ZADD", finishedKey, std::to_string(r->finished ? r->finished : r->updated), code}});
            } catch (const std::exception& e) {
                std::fprintf(stderr, "darts_server: match %s left out of the indexes: %s\n", code.c_str(), e.what());
            }
        }
    }

    RedisAddress address_;
    net::io_context& io_;
    Connection startup_;
    AsyncLink commands_;
    AsyncLink notices_;
    std::string self_;
    std::string changeSha_, removeSha_;
    std::function<void(const std::string&, const std::string&)> handler_;
    std::map<std::string, Channel> channels_;
    std::map<std::string, Cached> cache_;
    uint64_t generation_ = 0;  // counts the notices heard and the matches forgotten
    bool reconnecting_ = false;
    bool ownChannelAsked_ = false;
    bool closing_ = false;
};

}  // namespace

std::unique_ptr<Store> makeRedisStore(const std::string& url, boost::asio::io_context& io) {
    return std::make_unique<RedisStore>(url, io);
}

}  // namespace server
