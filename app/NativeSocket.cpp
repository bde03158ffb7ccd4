/*
 * Runs a WebSocket client on a thread of its own and queues what happens to it for another thread
 * to collect. The public calls only post work to io_, so the connection's state is touched on that
 * thread alone and needs no lock; the event queue is the one thing both threads share, under
 * mutex_. A connection goes through start(), resolve, connect and handshake, then read() re-arms
 * itself after each message. Any failure ends in shut(), which reports Closed.
 */
#include "app/NativeSocket.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <mutex>
#include <thread>

namespace app {

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Event = OnlineTransport::Event;

class NativeSocket final : public OnlineTransport {
public:
    NativeSocket() : guard_(net::make_work_guard(io_)), thread_([this] { io_.run(); }) {}
    ~NativeSocket() override {
        // Posted before the guard goes: an idle io_ without its guard could return from run()
        // first, and shut() would never be called.
        net::post(io_, [this] { shut(); });
        guard_.reset();  // once the socket is shut, nothing is left to run
        thread_.join();
    }

    void open(const std::string& url) override {
        net::post(io_, [this, url] { start(url); });
    }

    void send(const std::string& text) override {
        net::post(io_, [this, text] {
            // Text sent before the handshake has finished is dropped, not kept for later.
            if (!ws_ || !open_) return;
            out_.push_back(text);
            // A size of 1 means no write was under way; otherwise the running write's handler
            // takes this text in its turn.
            if (out_.size() == 1) writeNext();
        });
    }

    void close() override {
        net::post(io_, [this] { shut(); });
    }

    std::vector<Event> poll() override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Event> out(events_.begin(), events_.end());
        events_.clear();
        return out;
    }

private:
    void push(Event e) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(std::move(e));
    }

    void shut() {
        // A second call finds no stream and does nothing, so one connection gives one Closed.
        if (!ws_) return;
        beast::error_code ec;
        beast::get_lowest_layer(*ws_).socket().close(ec);
        ws_.reset();
        resolver_.reset();
        out_.clear();
        if (open_ || connecting_) push({Event::Kind::Closed, ""});
        open_ = connecting_ = false;
        // Handlers still pending hold the old number and return at once, leaving the next
        // connection's state alone.
        ++generation_;
    }

    void start(const std::string& url) {
        // A connection still up or being made is dropped first, and its Closed comes before any
        // event of the new one.
        shut();
        // ws://HOST[:PORT][/PATH]
        const std::string scheme = "ws://";
        if (url.rfind(scheme, 0) != 0) {
            push({Event::Kind::Closed, "only ws:// addresses"});
            return;
        }
        std::string rest = url.substr(scheme.size());
        // For "host:9000/play" this gives path_ "/play", host_ "host", port "9000" and hostHeader_
        // "host:9000"; a bare "host" gets path "/" and port "80".
        const size_t slash = rest.find('/');
        path_ = slash == std::string::npos ? "/" : rest.substr(slash);
        rest = rest.substr(0, slash);
        const size_t colon = rest.rfind(':');
        host_ = colon == std::string::npos ? rest : rest.substr(0, colon);
        const std::string port = colon == std::string::npos ? "80" : rest.substr(colon + 1);
        hostHeader_ = rest;
        ws_ = std::make_shared<websocket::stream<beast::tcp_stream>>(io_);
        resolver_ = std::make_shared<tcp::resolver>(io_);
        readBuffer_ = std::make_shared<beast::flat_buffer>();
        connecting_ = true;
        const int generation = generation_;
        // The five seconds count from here, so a slow name lookup leaves less time for the
        // connect.
        beast::get_lowest_layer(*ws_).expires_after(std::chrono::seconds(5));
        auto ws = ws_;
        auto resolver = resolver_;
        resolver_->async_resolve(
            host_, port, [this, ws, resolver, generation](beast::error_code ec, tcp::resolver::results_type r) {
                if (generation != generation_) return;
                if (ec) return shut();
                beast::get_lowest_layer(*ws).async_connect(r, [this, ws, generation](beast::error_code e, auto) {
                    if (generation != generation_) return;
                    if (e) return shut();
                    // The websocket stream keeps its own timeouts from here on, and the TCP
                    // stream's deadline must not cut in on them.
                    beast::get_lowest_layer(*ws).expires_never();
                    ws->set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
                    ws->async_handshake(hostHeader_, path_, [this, ws, generation](beast::error_code h) {
                        if (generation != generation_) return;
                        if (h) return shut();
                        connecting_ = false;
                        open_ = true;
                        push({Event::Kind::Opened, ""});
                        read(generation);
                    });
                });
            });
    }

    void read(int generation) {
        auto ws = ws_;
        auto buffer = readBuffer_;
        ws->async_read(*buffer, [this, ws, buffer, generation](beast::error_code ec, size_t) {
            if (generation != generation_) return;
            if (ec) return shut();
            push({Event::Kind::Message, beast::buffers_to_string(buffer->data())});
            // Emptied before the next read, which would otherwise append to this message.
            buffer->consume(buffer->size());
            read(generation);
        });
    }

    void writeNext() {
        const int generation = generation_;
        auto ws = ws_;
        // The handler holds this copy because the bytes must outlive the asynchronous write, even
        // when shut() clears out_ meanwhile.
        auto text = std::make_shared<std::string>(out_.front());
        ws->text(true);
        ws->async_write(net::buffer(*text), [this, ws, text, generation](beast::error_code ec, size_t) {
            if (generation != generation_) return;
            if (ec) return shut();
            // The text leaves the queue only once written, so send() never starts a second write
            // beside it.
            out_.pop_front();
            if (!out_.empty()) writeNext();
        });
    }

    net::io_context io_;
    net::executor_work_guard<net::io_context::executor_type> guard_;
    // Shared with the handlers of its operations, which may finish after it is let go.
    std::shared_ptr<websocket::stream<beast::tcp_stream>> ws_;
    std::shared_ptr<beast::flat_buffer> readBuffer_;
    std::shared_ptr<tcp::resolver> resolver_;
    std::deque<std::string> out_;
    std::string host_, path_, hostHeader_;
    bool open_ = false, connecting_ = false;
    // Number of the current connection, raised by shut() and compared by each handler before it
    // touches anything.
    int generation_ = 0;
    std::mutex mutex_;
    std::deque<Event> events_;
    std::thread thread_;  // last: started once everything above is ready
};

}  // namespace

std::unique_ptr<OnlineTransport> makeNativeSocket() { return std::make_unique<NativeSocket>(); }

}  // namespace app
