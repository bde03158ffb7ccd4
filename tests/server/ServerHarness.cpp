/*
 * Starts the darts server and redis-server as real child processes and plays against them over
 * loopback WebSockets. A child's standard output comes back through a pipe, and a start counts as
 * done once an expected line appears there; the server's port is also read from that line. Clients
 * wrap asynchronous reads into blocking calls with a time limit. The helpers at the end build on
 * this: two clients are seated at one match first, then throw dart by dart, with the table keeping
 * the turn and the next sequence number.
 */
#include "ServerHarness.h"

#include <gtest/gtest.h>

#include <boost/beast/http.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace server_tests {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// The child writes its standard output into the pipe and the parent keeps the reading end in out_.
// With an empty errors path the child shares the parent's standard error; otherwise that file is
// appended to, so a restarted process adds to the same log. argv[0] has to be a path, as
// posix_spawn does not search PATH.
Process::Process(const std::vector<std::string>& argv, const std::filesystem::path& errors) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // These pointers borrow the strings of argv, which outlive the spawn call; the list must end
    // with a null pointer.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to let go of the writing end, or read() would not report the end of output
    // when the child dies and waitForLine() would sit out its whole timeout.
    close(fds[1]);
    out_ = fds[0];
}

Process::Process(Process&& o) noexcept { *this = std::move(o); }
// Swapping leaves the former child with the source. In process_ = Process(argv) the temporary
// therefore kills and reaps the old child, but after the new one was spawned; a restart that needs
// the same port must kill first.
Process& Process::operator=(Process&& o) noexcept {
    std::swap(pid_, o.pid_);
    std::swap(out_, o.out_);
    std::swap(pending_, o.pending_);
    return *this;
}

Process::~Process() {
    if (pid_ > 0) kill(SIGKILL);
    if (out_ >= 0) close(out_);
}

// Returns the first line containing needle and drops the lines before it, so waits must follow the
// order of the output. With "a\nready\nb" pending, waiting for "ready" discards "a", returns
// "ready" and keeps "b" for the next call. Throws when time runs out or the output ends.
std::string Process::waitForLine(const std::string& needle, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        size_t nl;
        while ((nl = pending_.find('\n')) != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (line.find(needle) != std::string::npos) return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("no line with '" + needle + "' in time");
        pollfd p{out_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, where the deadline check decides
        // whether to give up.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) throw std::runtime_error("the process ended before printing '" + needle + "'");
        pending_.append(buf, static_cast<size_t>(n));
    }
}

// Blocks until the child is gone and reaps it, so its port and files are released on return.
// Clearing pid_ makes a second call harmless and keeps a signal from reaching a later process with
// the same number.
void Process::kill(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

bool Process::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    // With WNOHANG, waitpid answers 0 at once while the child is still running.
    return waitpid(pid_, &status, WNOHANG) == 0;
}

// Binding to port 0 lets the system pick. The acceptor closes on return, so another process may
// take the port before the caller does; the Redis constructors retry with a new one for that
// reason.
uint16_t freePort() {
    net::io_context io;
    tcp::acceptor a(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    return a.local_endpoint().port();
}

ServerProcess::ServerProcess(const std::filesystem::path& stateDir, std::vector<std::string> extra, Launch launch)
    : stateDir_(stateDir), extra_(std::move(extra)), launch_(std::move(launch)) {
    start();
}

void ServerProcess::start() {
    std::vector<std::string> argv = {DARTS_SERVER_EXECUTABLE, "--port", "0", "--scene", DARTS_SCENE};
    bool redis = false;
    // With --redis among the extra arguments, no state folder is passed.
    for (const std::string& e : extra_) redis = redis || e == "--redis";
    if (!redis) argv.insert(argv.end(), {"--state", stateDir_.string()});
    // Tests of everything but the throw's clock throw as fast as a socket allows, as no finger can.
    if (!launch_.judged) argv.insert(argv.end(), {"--judge-throws", "off"});
    argv.insert(argv.end(), extra_.begin(), extra_.end());
    // The shell lowers its own limit on open files, which the server inherits. "sh" fills $0, so
    // "$@" is exactly the server's command line, and exec keeps the process id, so signals reach
    // the server and not a shell.
    if (launch_.openFiles > 0)
        argv.insert(argv.begin(),
                    {"/bin/sh", "-c", "ulimit -n " + std::to_string(launch_.openFiles) + " && exec \"$@\"", "sh"});
    process_ = Process(argv, launch_.log);
    const std::string line = process_.waitForLine("listening on", std::chrono::seconds(20));
    const size_t colon = line.find(':', line.find("listening on"));
    port_ = static_cast<uint16_t>(std::stoi(line.substr(colon + 1)));
}

// SIGKILL leaves the server no chance to save on its way out, so what survives is what it had
// already stored. The port is chosen anew, so clients have to read it again.
void ServerProcess::restart() {
    process_.kill(SIGKILL);
    start();
}

RedisProcess::RedisProcess() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freePort();
        try {
            start();
            return;
        } catch (const std::exception&) {
            // If the child started but never became ready, process_ already holds it and it must
            // go before the next try; if the spawn itself failed, this does nothing.
            process_.kill(SIGKILL);
        }
    }
    throw std::runtime_error("redis-server did not start");
}

// A folder makes start() turn on Redis's append-only file there, so the data outlives restart().
RedisProcess::RedisProcess(const std::filesystem::path& folder) : folder_(folder) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freePort();
        try {
            start();
            return;
        } catch (const std::exception&) {
            process_.kill(SIGKILL);
        }
    }
    throw std::runtime_error("redis-server did not start");
}

void RedisProcess::start() {
    std::vector<std::string> argv = {"/usr/bin/redis-server",
                                     "--port",
                                     std::to_string(port_),
                                     "--bind",
                                     "127.0.0.1",
                                     "--save",
                                     "",
                                     "--loglevel",
                                     "notice"};
    // With appendfsync always, Redis syncs a write to disk before answering it, so an acknowledged
    // write survives the SIGKILL in restart().
    if (folder_.empty())
        argv.insert(argv.end(), {"--appendonly", "no"});
    else
        argv.insert(argv.end(), {"--appendonly", "yes", "--appendfsync", "always", "--dir", folder_.string()});
    process_ = Process(argv);
    process_.waitForLine("Ready to accept connections", std::chrono::seconds(10));
}

// Keeps port_, unlike the constructors, so that servers already pointed at this Redis find it
// again.
void RedisProcess::restart() {
    process_.kill(SIGKILL);
    // The port was just let go: a few tries while the system frees it.
    for (int attempt = 0;; ++attempt) {
        try {
            start();
            return;
        } catch (const std::exception&) {
            process_.kill(SIGKILL);
            // Attempts count from 0, so the twenty-first failure is passed on to the caller, after
            // twenty pauses of 100 ms.
            if (attempt == 20) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

// SIGTERM lets Redis shut down in order; kill() waits for that, and the Process destructor then
// finds nothing left to do.
RedisProcess::~RedisProcess() { process_.kill(SIGTERM); }

// The decorator alters the upgrade request, so it must be set before the handshake. A refused
// connection or handshake throws; handshakeStatus() is there for tests that want the refusal's
// status code.
Client::Client(uint16_t port, const std::string& origin) : ws_(io_) {
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    if (!origin.empty())
        ws_.set_option(websocket::stream_base::decorator(
            [origin](websocket::request_type& req) { req.set(beast::http::field::origin, origin); }));
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/match");
}

// Drops the socket without a WebSocket close frame, as a phone losing its network would. The error
// code keeps the destructor from throwing.
Client::~Client() {
    if (closed_) return;
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().close(ec);
}

void Client::send(const json& message) { sendRaw(message.dump()); }

// A failed write is ignored here; a broken connection shows itself at the next receive().
void Client::sendRaw(const std::string& text, bool binary) {
    ws_.binary(binary);
    beast::error_code ec;
    ws_.write(net::buffer(text), ec);
}

// Gives the next message, or nothing on a timeout or a closed connection. Both are final: closed_
// is set and later calls return at once.
std::optional<json> Client::receive(std::chrono::milliseconds timeout) {
    if (closed_) return std::nullopt;
    bool done = false;
    beast::error_code error;
    ws_.async_read(buffer_, [&](beast::error_code ec, size_t) {
        done = true;
        error = ec;
    });
    // An io_context that ran out of work stays stopped, so it needs a restart before it can run
    // again.
    io_.restart();
    io_.run_for(timeout);
    if (!done) {
        // Nothing came: give up the read, and with it this connection.
        beast::get_lowest_layer(ws_).socket().cancel();
        // The read's handler refers to local variables of this call, so the cancelled read has to
        // finish before returning.
        io_.restart();
        io_.run();
        closed_ = true;
        return std::nullopt;
    }
    if (error) {
        closed_ = true;
        closeCode_ = ws_.reason().code;
        return std::nullopt;
    }
    const std::string text = beast::buffers_to_string(buffer_.data());
    // Without this the next message would be appended to this one and parsed together with it.
    buffer_.consume(buffer_.size());
    return json::parse(text);
}

// Messages of other types are kept in skipped, in the order they came. A failure is recorded
// without ending the test, and the empty object lets create() and join() fall back to empty
// strings.
json Client::waitFor(const std::string& type) {
    for (int i = 0; i < 1000; ++i) {
        const auto m = receive();
        if (!m) {
            ADD_FAILURE() << "no '" << type << "' message came";
            return json::object();
        }
        if ((*m)["type"] == type) return *m;
        skipped.push_back(*m);
    }
    ADD_FAILURE() << "no '" << type << "' message among a thousand";
    return json::object();
}

int handshakeStatus(uint16_t port, const std::string& origin, const std::string& path, const std::string& host) {
    // The opening request a browser sends, written out, and the status line of the answer.
    net::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    beast::http::request<beast::http::empty_body> req(beast::http::verb::get, path, 11);
    req.set(beast::http::field::host, host.empty() ? "127.0.0.1:" + std::to_string(port) : host);
    req.set(beast::http::field::connection, "Upgrade");
    req.set(beast::http::field::upgrade, "websocket");
    req.set(beast::http::field::sec_websocket_version, "13");
    req.set(beast::http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
    if (!origin.empty()) req.set(beast::http::field::origin, origin);
    beast::http::write(stream, req);
    beast::flat_buffer buffer;
    beast::http::response_parser<beast::http::empty_body> res;
    res.skip(true);  // the header is enough
    beast::error_code ec;
    beast::http::read_header(stream, buffer, res, ec);
    return static_cast<int>(res.get().result_int());
}

// Turns an area such as "T20" or "D6" into an x, y pair; a ring letter other than T or D means the
// single field. The number must be on the board. "T20" has index 0 and gives (0, 0.606); "D6" has
// index 5, an angle of -90 degrees, and gives about (-0.976, 0).
json aimAt(const std::string& area) {
    static const int order[20] = {20, 1, 18, 4, 13, 6, 10, 15, 2, 17, 3, 19, 7, 16, 8, 11, 14, 9, 12, 5};
    if (area == "BULL") return {0.0, 0.0};
    if (area == "MISS") return {0.0, 1.15};  // the surround above the 20: no score
    const char ring = area[0];
    const int number = std::stoi(area.substr(1));
    int index = 0;
    while (order[index] != number) ++index;
    // Regulation radii over the double ring's outer edge (170 mm): treble 99-107 mm, double 162-170.
    const double radius = ring == 'T' ? 103.0 / 170 : ring == 'D' ? 166.0 / 170 : 135.0 / 170;
    // The camera looks along +z, so world x grows to the player's left: the wedges after the 20
    // (1, 18, ...) lie towards -x.
    const double angle = -index * 18.0 * M_PI / 180;
    return {radius * std::sin(angle), radius * std::cos(angle)};
}

json throwMessage(int64_t seq, const json& aim, double horizontal, double vertical) {
    return {{"v", 1}, {"type", "throw"}, {"seq", seq}, {"aim", aim}, {"gauges", {horizontal, vertical}}};
}

// Also takes the state message that follows, so that a later wait for "state" does not pick up
// this old one.
Seat create(Client& c, int start, int legs) {
    c.send({{"v", 1}, {"type", "create"}, {"start", start}, {"legs", legs}, {"name", "Ann"}});
    const json m = c.waitFor("created");
    c.waitFor("state");
    return {m.value("code", ""), m.value("token", ""), 1};
}

Seat join(Client& c, const std::string& code) {
    c.send({{"v", 1}, {"type", "join"}, {"code", code}, {"name", "Bob"}});
    const json m = c.waitFor("joined");
    c.waitFor("state");
    return {m.value("code", ""), m.value("token", ""), 2};
}

// The two ports may differ, which puts the players on different servers. The host must create
// first, as the guest joins with its code; the host's next state after that tells whose turn it
// is.
void seat(Table& t, uint16_t host, uint16_t guest) {
    t.phones[0] = std::make_unique<Client>(host);
    t.phones[1] = std::make_unique<Client>(guest);
    t.seats[0] = create(*t.phones[0]);
    t.seats[1] = join(*t.phones[1], t.seats[0].code);
    t.up = t.phones[0]->waitFor("state")["state"]["turn"].get<int>();
}

// Both phones must receive the dart with the sent number and agree on the players. Reading both
// answers keeps the two connections in step for the next call, and up and next are then moved on.
json throwOne(Table& t, const std::string& area) {
    t.thrower().send(throwMessage(t.next, aimAt(area)));
    const json mine = t.thrower().waitFor("dart");
    const json theirs = t.other().waitFor("dart");
    EXPECT_EQ(mine["seq"], t.next);
    EXPECT_EQ(theirs["seq"], t.next);
    EXPECT_EQ(mine["state"]["players"], theirs["state"]["players"]);
    t.up = mine["state"]["turn"].get<int>();
    ++t.next;
    return mine;
}

}  // namespace server_tests
