// make_checkouts: works out the checkout hint for every count and writes it as C++ source.
//
//   usage: make_checkouts OUTPUT_FILE      (the game's copy is game/CheckoutTable.cpp)
//
// Every one-, two- and three-dart finish is tried: any darts first, the last one a double, the
// bull counting as one. Of the finishes of a count the hint is the one a player would pick:
//   1. the fewest darts;
//   2. then the lowest cost, the sum of
//      - the finishing double: D16 best (a single 16 still leaves D8, then D4...), then D20 and D8,
//        then the doubles that halve once or twice more, the odd ones, and the bull last;
//      - each set-up dart: a single is the biggest target, then the big trebles (T20 cheapest), the
//        outer bull, and doubles or the bull as a set-up worst;
//      - a set-up treble whose single (a miss by a ring) leaves no finish in the darts after it.
//   3. then the bigger set-up dart first, so equal routes always come out the same.
// Nothing depends on the machine: a test runs this again and compares with the committed file.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Dart {
    int ring;    // 1 single, 2 double, 3 treble; the outer bull is a single 25, the bull a double 25
    int number;  // 1 to 20, or 25
    int points() const { return ring * number; }
    bool isDouble() const { return ring == 2; }
    std::string name() const {
        if (number == 25) return ring == 2 ? "BULL" : "25";
        if (ring == 1) return std::to_string(number);
        return (ring == 2 ? "D" : "T") + std::to_string(number);
    }
};

std::vector<Dart> everyDart() {
    std::vector<Dart> darts;
    for (int ring = 1; ring <= 3; ++ring)
        for (int n = 1; n <= 20; ++n) darts.push_back({ring, n});
    darts.push_back({1, 25});
    darts.push_back({2, 25});
    return darts;
}

// How many times a double's number halves and stays even: each is one more missed dart (a single
// of the double's number leaves that number) that still leaves a double.
int halvings(int number) {
    int count = 0;
    while (number % 2 == 0) {
        number /= 2;
        ++count;
    }
    return count;
}

double finishingCost(const Dart& d) {
    if (d.number == 25) return 5.0;  // a small target, and a miss leaves an odd 25
    if (d.number == 16) return 0.0;
    if (d.number == 20) return 0.5;
    if (d.number == 8) return 1.0;
    return 3.5 - double(halvings(d.number));  // 12 and 4: 1.5; 10, 14, 18, 6, 2: 2.5; odd: 3.5
}

double setUpCost(const Dart& d) {
    if (d.number == 25) return d.ring == 2 ? 4.0 : 2.5;
    if (d.ring == 1) return 0.2;
    if (d.ring == 3) return 1.0 + 0.1 * (20 - d.number);
    return 4.0;  // a double as a set-up
}

// Any finish of `count` within `darts` darts.
bool finishable(int count, int darts, const std::vector<Dart>& all) {
    if (darts <= 0 || count < 2) return false;
    for (const Dart& d : all) {
        if (d.isDouble() && d.points() == count) return true;
        if (d.points() < count - 1 && finishable(count - d.points(), darts - 1, all)) return true;
    }
    return false;
}

struct Route {
    std::vector<Dart> darts;
    double cost = 0;
};

double costOf(const std::vector<Dart>& route, const std::vector<Dart>& all) {
    double cost = finishingCost(route.back());
    int left = 0;
    for (const Dart& d : route) left += d.points();
    for (size_t i = 0; i + 1 < route.size(); ++i) {
        const Dart& d = route[i];
        cost += setUpCost(d);
        left -= d.points();
        // The treble missed by a ring: its single instead. Does what is left still finish?
        if (d.ring == 3) {
            const int afterSingle = left + d.points() - d.number;
            const int dartsAfter = static_cast<int>(route.size() - i - 1);
            if (!finishable(afterSingle, dartsAfter, all)) cost += 0.5;
        }
    }
    return cost;
}

// Bigger set-up darts first: trebles by number, then singles, as a player reads the route.
bool readsBefore(const std::vector<Dart>& a, const std::vector<Dart>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i].points() != b[i].points()) return a[i].points() > b[i].points();
        if (a[i].ring != b[i].ring) return a[i].ring > b[i].ring;
    }
    return false;
}

std::optional<Route> bestRoute(int count, int maxDarts, const std::vector<Dart>& all) {
    std::optional<Route> best;
    auto consider = [&](const std::vector<Dart>& darts) {
        int total = 0;
        for (const Dart& d : darts) total += d.points();
        if (total != count || !darts.back().isDouble()) return;
        Route r{darts, costOf(darts, all)};
        const bool better =
            !best || r.darts.size() < best->darts.size() ||
            (r.darts.size() == best->darts.size() &&
             (r.cost < best->cost - 1e-9 || (r.cost < best->cost + 1e-9 && readsBefore(r.darts, best->darts))));
        if (better) best = r;
    };
    for (const Dart& a : all) {
        consider({a});
        if (maxDarts < 2) continue;
        for (const Dart& b : all) {
            consider({a, b});
            if (maxDarts < 3) continue;
            for (const Dart& c : all) consider({a, b, c});
        }
    }
    return best;
}

std::string routeText(const std::optional<Route>& r) {
    if (!r) return "";
    std::string text;
    for (const Dart& d : r->darts) text += (text.empty() ? "" : " ") + d.name();
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_checkouts OUTPUT_FILE\n";
        return 2;
    }
    const std::vector<Dart> all = everyDart();
    std::string out =
        "// Generated by tools/make_checkouts.cpp; do not edit. `cmake --build build --target checkouts`\n"
        "// writes it again, and a test checks that it matches.\n"
        "#include \"game/Checkout.h\"\n"
        "\n"
        "namespace game {\n"
        "\n"
        "// The hint for each count from 0 to 170 with at most one, two and three darts in hand; empty\n"
        "// where there is no finish.\n"
        "const char* const checkoutRoutes[3][checkoutTableSize] = {\n";
    for (int darts = 1; darts <= 3; ++darts) {
        out += "    {\n";
        for (int count = 0; count <= 170; ++count) {
            const std::string route = count < 2 ? "" : routeText(bestRoute(count, darts, all));
            out += "        \"" + route + "\",  // " + std::to_string(count) + "\n";
        }
        out += "    },\n";
    }
    out += "};\n\n}  // namespace game\n";

    std::ofstream file(argv[1], std::ios::binary);
    file << out;
    if (!file) {
        std::cerr << "make_checkouts: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
