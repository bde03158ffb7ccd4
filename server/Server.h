// The match server: WebSocket connections (Boost.Beast) on one thread, each speaking the JSON
// protocol of docs/online-protocol.md, the matches in a Store and every throw scored by the
// Referee.
#pragma once

#include "server/Referee.h"
#include "server/Store.h"

#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace server {

struct ServerOptions {
    std::string address = "127.0.0.1";
    uint16_t port = 8081;              // 0: any free port (printed at start)
    std::filesystem::path stateDir;    // the file store's folder
    std::string redisUrl;              // set: matches in Redis instead
    std::filesystem::path scene;       // empty: the game's own
    std::vector<std::string> origins;  // pages allowed to connect; empty: pages of the server's own host
    // The names a page may reach the server by (the Host of its request), beside loopback, IP
    // addresses, this machine's own name and the hosts of `origins`; a page of any other name
    // (a name of another site pointed at this machine: DNS rebinding) is refused.
    std::vector<std::string> names;
    int claimAfterSeconds = 180;  // how long a player must stay away before the other may claim
    size_t maxMessageBytes = 4096;
    double messagesPerSecond = 20;  // each connection's steady rate
    double messageBurst = 40;       // and how far above it a burst may go
    int maxOpenMatchesPerAddress = 5;
    int maxConnectionsPerAddress = 64;
    int maxConnections = 20000;
    int failedJoinsPerMinute = 20;  // unknown codes tried by one address
    int idleSeconds = 30;           // a connection silent this long (no pong either) is closed
    // A server process that has not said it is alive for this long is taken for dead, and the
    // connections it held for closed (with Redis, where another process may be killed).
    int presenceSeconds = 30;
    int openExpirySeconds = 1800;            // an open match nobody joined is let go after this long
    int keepFinishedSeconds = 7 * 86400;     // and a finished one after this long
    int legDartLimit = defaultLegDartLimit;  // a leg this long without a winner ends the match drawn
    // Each throw's stops judged by the server's clock (off: taken as sent, and phones of before
    // version 3 may throw; for tests and benchmarks on a machine of one's own).
    bool judgeThrows = true;
    double quickestTapMs = 80;  // a finger's quickest tap after the one before
    double throwSlackMs = 60;   // how far a phone's gauge times may run ahead of the clock, beyond the link's spread
};

class Hub;

class MatchServer {
public:
    explicit MatchServer(ServerOptions options);
    ~MatchServer();
    // Listens and serves until the process ends; prints "listening on ADDRESS:PORT" first.
    void run();

private:
    ServerOptions options_;
    // In this order, so that the loop (and the connections its handlers hold) goes first, while
    // the hub, the store and the referee they use are still there.
    std::unique_ptr<Referee> referee_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Hub> hub_;
    boost::asio::io_context io_;
};

}  // namespace server
