// darts_server: the match server for playing a friend on another phone. See
// docs/online-protocol.md for what it speaks and `darts_server --help` for its options.
#include "server/Server.h"

#include "engine/io/SceneLoader.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns the command line into a ServerOptions and runs a match server on it until it returns or
// throws. The arguments are read as name and value pairs, whole numbers pass through one
// range-checked parser, and the server is built only once every argument has been accepted. Errors
// travel as exceptions to the end of main, which turns them into a message and an exit status. The
// defaults quoted in this text are plain words, so a changed default has to be changed here too.
const char* usage =
    "usage: darts_server [OPTION VALUE]...\n"
    "  --host ADDRESS       the address to listen on (127.0.0.1; 0.0.0.0 for phones on the network)\n"
    "  --port N             the port (8081; 0 picks a free one)\n"
    "  --state DIR          the folder matches are kept in (darts-matches in the current folder)\n"
    "  --redis redis://HOST:PORT[/DB]\n"
    "                       keep matches in Redis instead, shared by every server process using it\n"
    "  --origin URL         a page allowed to connect (repeatable; default: pages of the host the\n"
    "                       page reached the server by)\n"
    "  --name NAME          a host name pages may reach the server by (repeatable), beside IP\n"
    "                       addresses, localhost, this machine's name and the hosts of --origin\n"
    "  --scene FILE         the scene whose board scores the darts (the game's own)\n"
    "  --claim-after S      how long a player must be away before the other may claim the match (180)\n"
    "  --presence S         how long a server process may stay silent before, with Redis, the others\n"
    "                       take it for dead and its players for away (30)\n"
    "  --open-expiry S      an open match nobody joins is let go after this long (1800)\n"
    "  --keep-finished S    a finished match is let go this long after it ended (604800, a week)\n"
    "  --leg-dart-limit N   a leg that reaches N darts without a winner ends the match drawn (200;\n"
    "                       0: no limit)\n"
    "  --max-open-matches N          matches not over that one address may hold (5)\n"
    "  --max-connections N           connections the server holds at once (20000)\n"
    "  --max-connections-per-address N  connections from one address (64)\n"
    "  --failed-joins-per-minute N   wrong codes or tokens one address may try in a minute (20)\n"
    "  --rate N             messages a second a connection may send, with bursts of twice that (20)\n"
    "  --idle S             a connection silent this long (no pong either) is closed (30)\n"
    "  --judge-throws on|off  judge each throw's gauge stops by the server's clock (on); off takes\n"
    "                       them as sent and lets phones of before version 3 throw (for tests and\n"
    "                       benchmarks on a machine of your own)\n"
    "  --quickest-tap MS    a finger's quickest tap after the one before: a gauge stopped sooner is\n"
    "                       taken as stopped then (80)\n"
    "  --throw-slack MS     how far a phone's gauge times may run ahead of the server's clock,\n"
    "                       beyond its connection's spread of round trips (60)\n";

// Parses the whole of text as a decimal number between low and high, both included, or throws with
// the option's name in the message.
int number(const std::string& option, const std::string& text, int low, int high) {
    int v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // Three ways to fail: ec is set for empty text, for text with no leading digits and for a
    // number too big for int; ptr stops short when something follows the digits, so "80x" is
    // refused at the x; and the range is checked last. A leading space or plus sign is refused as
    // well.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < low || v > high)
        throw std::runtime_error(option + " takes a whole number from " + std::to_string(low) + " to " +
                                 std::to_string(high) + ", not '" + text + "'");
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    server::ServerOptions o;
    // Set before parsing, so that --state can replace it. The path is relative, so it depends on
    // the folder the server is started from.
    o.stateDir = "darts-matches";
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            // Checked before a value is asked for, since help takes none. It counts only where an
            // option name is expected: in "--host --help" it is taken as the address.
            if (a == "--help" || a == "-h") {
                std::fputs(usage, stdout);
                return 0;
            }
            // A last argument with nothing after it ends here, whether its name is known or not,
            // hence the double wording.
            if (i + 1 >= args.size()) throw std::runtime_error("unknown option or missing value: " + a);
            // Steps onto the value, and the loop's own step then moves to the next name: with
            // "--port 9000 --idle 60", i is 0, 1, then 2, 3.
            const std::string& v = args[++i];
            // A repeated option overwrites its earlier value, except --origin and --name, which
            // add to a list. The port's range makes its cast to 16 bits lossless. --rate sets two
            // fields, so 50 also gives a burst of 100.
            if (a == "--host")
                o.address = v;
            else if (a == "--port")
                o.port = static_cast<uint16_t>(number(a, v, 0, 65535));
            else if (a == "--state")
                o.stateDir = v;
            else if (a == "--redis")
                o.redisUrl = v;
            else if (a == "--origin")
                o.origins.push_back(v);
            else if (a == "--claim-after")
                o.claimAfterSeconds = number(a, v, 0, 86400);
            else if (a == "--presence")
                o.presenceSeconds = number(a, v, 1, 3600);
            else if (a == "--scene")
                o.scene = v;
            else if (a == "--max-open-matches")
                o.maxOpenMatchesPerAddress = number(a, v, 1, 1000000);
            else if (a == "--max-connections-per-address")
                o.maxConnectionsPerAddress = number(a, v, 1, 1000000);
            else if (a == "--max-connections")
                o.maxConnections = number(a, v, 1, 10000000);
            else if (a == "--failed-joins-per-minute")
                o.failedJoinsPerMinute = number(a, v, 1, 1000000);
            else if (a == "--name")
                o.names.push_back(v);
            else if (a == "--open-expiry")
                o.openExpirySeconds = number(a, v, 1, 100000000);
            else if (a == "--keep-finished")
                o.keepFinishedSeconds = number(a, v, 1, 100000000);
            else if (a == "--leg-dart-limit")
                o.legDartLimit = number(a, v, 0, 100000);
            else if (a == "--judge-throws") {
                // Without this check the comparison below would quietly read "ON" or "yes" as off.
                if (v != "on" && v != "off")
                    throw std::runtime_error("--judge-throws takes on or off, not '" + v + "'");
                o.judgeThrows = v == "on";
            } else if (a == "--quickest-tap")
                o.quickestTapMs = number(a, v, 0, 1000);
            else if (a == "--throw-slack")
                o.throwSlackMs = number(a, v, 0, 10000);
            else if (a == "--idle")
                o.idleSeconds = number(a, v, 2, 86400);
            else if (a == "--rate")
                o.messagesPerSecond = number(a, v, 1, 100000), o.messageBurst = 2 * o.messagesPerSecond;
            else
                throw std::runtime_error("unknown option: " + a);
        }
        server::MatchServer(o).run();
    } catch (const engine::LoadError& e) {
        // Handlers are tried in order, so this one stands ahead of the general one: a load failure
        // gets its message alone, without the usage text.
        std::fprintf(stderr, "darts_server: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        // The usage goes in as an argument, not as part of the format, so a percent sign added to
        // it would print as it is.
        std::fprintf(stderr, "darts_server: %s\n%s", e.what(), usage);
        return 2;
    }
    return 0;
}
