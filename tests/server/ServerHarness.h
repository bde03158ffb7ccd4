// Real processes for the match server's tests: darts_server and redis-server started on
// loopback ports, and a WebSocket client that speaks to the server as a phone does.
#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server_tests {

using nlohmann::json;

// A child process whose standard output the test reads line by line.
class Process {
public:
    Process() = default;
    // `errors`: a file its standard error is appended to (empty: the test's own).
    Process(const std::vector<std::string>& argv, const std::filesystem::path& errors = {});
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    ~Process();

    // The next line of its output that contains `needle`, waiting up to `timeout`.
    std::string waitForLine(const std::string& needle, std::chrono::milliseconds timeout);
    void kill(int signal);  // and waits for it
    bool running();
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

// How a server is started beyond its options.
struct Launch {
    std::filesystem::path log;  // its standard error goes here (appended), to be read by the test
    int openFiles = 0;          // set: started by a shell that lowered `ulimit -n` to this
    // Each throw's stops judged by the server's clock, as a server runs by default; the other
    // tests throw as fast as a socket allows and have the gauges taken as sent.
    bool judged = false;
};

// darts_server on a free loopback port.
class ServerProcess {
public:
    // `extra` are more options (--redis URL, --claim-after N, ...); without --redis the matches
    // are kept in `stateDir`.
    ServerProcess(const std::filesystem::path& stateDir, std::vector<std::string> extra = {}, Launch launch = {});
    uint16_t port() const { return port_; }
    int pid() const { return process_.pid(); }
    void kill(int signal) { process_.kill(signal); }
    bool running() { return process_.running(); }
    // Starts it again with the same options (on a new port).
    void restart();

private:
    void start();
    std::filesystem::path stateDir_;
    std::vector<std::string> extra_;
    Launch launch_;
    Process process_;
    uint16_t port_ = 0;
};

// redis-server on a free loopback port, keeping nothing on disk; or, given a folder, keeping
// every write in an append-only file there synced at once, so that it can be killed and started
// again (on the same port) with everything it had acknowledged.
class RedisProcess {
public:
    RedisProcess();
    explicit RedisProcess(const std::filesystem::path& folder);
    ~RedisProcess();
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
    uint16_t port() const { return port_; }
    int pid() const { return process_.pid(); }
    void kill(int signal) { process_.kill(signal); }
    void restart();

private:
    void start();
    std::filesystem::path folder_;
    Process process_;
    uint16_t port_ = 0;
};

uint16_t freePort();

// One phone's connection.
class Client {
public:
    explicit Client(uint16_t port, const std::string& origin = "");
    ~Client();

    void send(const json& message);
    void sendRaw(const std::string& text, bool binary = false);
    // The next message; nothing after `timeout`, or once the connection has closed.
    std::optional<json> receive(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Messages until one of this type (errors are kept in `skipped`); fails the test after 5 s.
    json waitFor(const std::string& type);
    // The close code once the server has closed the connection (0 while it is open).
    int closeCode() const { return closeCode_; }
    bool closed() const { return closed_; }

    std::vector<json> skipped;

private:
    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::beast::flat_buffer buffer_;
    bool closed_ = false;
    int closeCode_ = 0;
};

// The handshake's HTTP status when a page of `origin` connects (101 when it is let in).
// `host` is the request's Host (default: 127.0.0.1:PORT).
int handshakeStatus(uint16_t port, const std::string& origin, const std::string& path = "/match",
                    const std::string& host = "");

// Aim points of the real board, from its geometry (world units; a board number's wedge is 18
// degrees wide, clockwise from 20 at the top as the player sees it): the middle of the treble, outer single and double
// of a number, and the bull.
json aimAt(const std::string& area);  // "T20", "S11", "D16", "BULL"
json throwMessage(int64_t seq, const json& aim, double horizontal = 0.25, double vertical = 0.25);

// A player's match so far: the code and their token, and which seat.
struct Seat {
    std::string code, token;
    int player = 0;
};
Seat create(Client& c, int start = 301, int legs = 1);
Seat join(Client& c, const std::string& code);

// Two phones at a match of 301, and the dart to come.
struct Table {
    std::unique_ptr<Client> phones[2];
    Seat seats[2];
    int next = 1;
    int up = 1;
    Client& thrower() { return *phones[up - 1]; }
    Client& other() { return *phones[2 - up]; }
};
// The host on `host` makes the match and the guest on `guest` joins it.
void seat(Table& t, uint16_t host, uint16_t guest);
// The dart `t.next` by the player up, at the single 1 unless told: both phones hear it, with the
// same standing. Returns the thrower's `dart`.
json throwOne(Table& t, const std::string& area = "S1");

}  // namespace server_tests
