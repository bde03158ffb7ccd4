#include "app/WebOnline.h"

#include "engine/core/Services.h"
#include "engine/platform/web/WebSocket.h"
#include "game/Layout.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

namespace app {

namespace {

class BrowserSocket final : public OnlineTransport {
public:
    void open(const std::string& url) override { socket_.open(url); }
    void send(const std::string& text) override { socket_.send(text); }
    void close() override { socket_.close(); }
    std::vector<Event> poll() override {
        std::vector<Event> out;
        for (const engine::web::WebSocket::Event& e : socket_.poll())
            out.push_back({e.kind == engine::web::WebSocket::Event::Kind::Opened    ? Event::Kind::Opened
                           : e.kind == engine::web::WebSocket::Event::Kind::Message ? Event::Kind::Message
                                                                                    : Event::Kind::Closed,
                           e.text});
        return out;
    }

private:
    engine::web::WebSocket socket_;
};

double pageSeconds() { return emscripten_get_now() / 1000.0; }

}  // namespace

// The page's side, made once: its elements, their styles and what their buttons do. What the
// player asks for waits in a queue until the game's next frame takes it.
// The JavaScript inside is not C++ for clang-format to lay out.
// clang-format off
EM_JS(void, darts_online_install, (double x, double y, double w, double h), {
  var o = window.dartsOnline = { commands: [], status: null, awayFrom: 0, claimAfter: 180,
                                 friendRect: [x, y, w, h] };
  var params = new URLSearchParams(location.search);
  // The page plays on a match server of its own host (8081 unless its link names another port),
  // or on one its site lists; a link naming any other server is refused (a stranger's server
  // could feed the page what it likes).
  var own = (location.protocol === 'https:' ? 'wss://' : 'ws://') + (location.hostname || '127.0.0.1') + ':8081/match';
  var listed = ((document.querySelector('meta[name="darts-match-servers"]') || {}).content || '').split(' ')
    .filter(function(s) { return s; });
  var asked = params.get('server');
  var ownHost = function(address) {
    try {
      var u = new URL(address);
      return (u.protocol === 'ws:' || u.protocol === 'wss:') && u.hostname === (location.hostname || '127.0.0.1');
    } catch (e) { return false; }
  };
  o.refusedServer = asked && !ownHost(asked) && listed.indexOf(asked) < 0 ? asked : null;
  o.server = asked && !o.refusedServer ? asked : own;
  var css = document.createElement('style');
  css.textContent =
    '#friend{position:fixed;z-index:1;font:700 15px/1 system-ui,sans-serif;border:0;border-radius:8px;' +
    'background:#e9a414;color:#1a1f26;display:none}' +
    '#friend-panel{z-index:2;background:rgba(26,31,38,.96);gap:10px}' +
    '#friend-panel button,#friend-panel input,#friend-panel select{font:inherit;padding:8px 14px;border-radius:8px;border:0;' +
    'min-height:44px;box-sizing:border-box}' +
    '#friend-panel button{background:#e9a414;color:#1a1f26;font-weight:700}' +
    '#friend-panel .quiet{background:#313945;color:#f2e4c4}' +
    '.row{display:flex;gap:8px;align-items:center;flex-wrap:wrap;justify-content:center;margin-top:10px}' +
    '#online-code{font:700 34px/1 monospace;letter-spacing:4px;color:#ffd34d;margin:0}' +
    '#online-link{font-size:13px;word-break:break-all;max-width:30em;margin:0}' +
    '#online-message{color:#ff9b8a;margin:0}' +
    '#online-status{position:fixed;z-index:1;transform:translateX(-50%);padding:4px 12px;' +
    'border-radius:8px;background:rgba(26,31,38,.85);font:600 14px/1.3 system-ui,sans-serif;display:none;white-space:nowrap;' +
    'pointer-events:none}' +
    '#online-status button{font:inherit;margin-left:8px;border:0;border-radius:6px;background:#e9a414;pointer-events:auto;' +
    'min-height:44px}';
  document.head.appendChild(css);
  var friend = document.createElement('button');
  friend.id = 'friend';
  friend.type = 'button';
  friend.textContent = 'Play a friend';
  document.body.appendChild(friend);
  var panel = document.createElement('div');
  panel.id = 'friend-panel';
  panel.className = 'screen';
  panel.hidden = true;
  panel.setAttribute('role', 'dialog');
  panel.setAttribute('aria-label', 'Play a friend');
  panel.innerHTML =
    '<p class="title">Play a friend</p>' +
    '<div id="friend-choose">' +
    '<div class="row"><label>Your name <input id="online-name" maxlength="12" size="10" autocomplete="nickname"></label></div>' +
    '<div class="row"><select id="online-game" aria-label="Game"><option value="x01">x01</option>' +
    '<option value="cricket">Cricket</option><option value="cut-throat">Cut-throat</option></select>' +
    '<select id="online-start" aria-label="Start from"><option>501</option><option>301</option></select>' +
    '<select id="online-legs" aria-label="Legs to win"><option value="1">1 leg</option><option value="2">first to 2</option>' +
    '<option value="3">first to 3</option><option value="5">first to 5</option></select>' +
    '<button type="button" id="online-host">Make a match</button></div>' +
    '<div class="row"><input id="online-join-code" maxlength="8" size="9" placeholder="CODE"' +
    ' aria-label="The match code" autocapitalize="characters" autocomplete="off">' +
    '<button type="button" id="online-join">Join</button></div></div>' +
    '<div id="friend-made" hidden><p>Send your friend this code or link:</p><p id="online-code"></p>' +
    '<p id="online-link"></p><div class="row"><button type="button" id="online-share">Share the link</button></div>' +
    '<p id="online-waiting">Waiting for your friend…</p></div>' +
    '<p id="online-message" role="alert"></p>' +
    '<div class="row"><button type="button" class="quiet" id="online-close">Play on this phone</button></div>';
  document.body.appendChild(panel);
  var status = document.createElement('div');
  status.id = 'online-status';
  status.setAttribute('role', 'status');
  status.setAttribute('aria-live', 'polite');
  document.body.appendChild(status);

  var $ = function(id) { return document.getElementById(id); };
  var stop = function(e) { e.stopPropagation(); };
  // The status line lets touches through to the board under it; only its button is its own.
  for (var el of [friend, panel])
    for (var type of ['touchstart', 'touchend', 'mousedown', 'mouseup']) el.addEventListener(type, stop);
  var nameKey = 'darts-online-name', seatKey = 'darts-online-seat';
  try { $('online-name').value = localStorage.getItem(nameKey) || ""; } catch (e) {}
  var name = function() {
    var n = $('online-name').value.trim();
    try { localStorage.setItem(nameKey, n); } catch (e) {}
    return n;
  };
  o.link = function(code) { return location.origin + location.pathname + '?join=' + code +
                                   (o.server !== own ? '&server=' + encodeURIComponent(o.server) : ""); };
  o.open = function() {
    $('friend-choose').hidden = false;
    $('friend-made').hidden = true;
    $('online-message').textContent = "";
    panel.hidden = false;
  };
  friend.addEventListener('click', o.open);
  // A Cricket match has no count to start from.
  $('online-game').addEventListener('change', function() {
    $('online-start').hidden = $('online-game').value !== 'x01';
  });
  $('online-host').addEventListener('click', function() {
    $('online-message').textContent = "";
    o.commands.push(['host', $('online-start').value, $('online-legs').value, name(), o.server,
                     $('online-game').value].join('\t'));
  });
  $('online-join').addEventListener('click', function() {
    var code = $('online-join-code').value.trim().toUpperCase();
    if (!code) { $('online-message').textContent = 'Type the code your friend sent.'; return; }
    $('online-message').textContent = "";
    o.commands.push(['join', code, name(), o.server].join('\t'));
  });
  $('online-close').addEventListener('click', function() {
    panel.hidden = true;
    if (o.status && (o.status.phase === 'waiting' || o.status.phase === 'connecting')) o.commands.push('leave');
  });
  $('online-share').addEventListener('click', function() {
    var link = $('online-link').textContent;
    if (navigator.share) {
      navigator.share({ title: 'Darts', text: 'Play me at darts: code ' + o.status.code, url: link }).catch(function() {});
    } else if (navigator.clipboard && window.isSecureContext) {
      navigator.clipboard.writeText(link).then(function() { $('online-share').textContent = 'Copied'; },
                                                function() { o.select(); });
    } else {
      o.select();
    }
  });
  o.select = function() {
    var r = document.createRange();
    r.selectNodeContents($('online-link'));
    var s = getSelection();
    s.removeAllRanges();
    s.addRange(r);
    try { document.execCommand('copy'); $('online-share').textContent = 'Copied'; } catch (e) {}
  };
  $('online-share').textContent = navigator.share ? 'Share the link' : 'Copy the link';
  status.addEventListener('click', function(e) { if (e.target.id === 'online-claim') o.commands.push('claim'); });

  // Kept so that a reload (or coming back to the link) takes this phone's seat again.
  o.keepSeat = function(code, token) {
    try { localStorage.setItem(seatKey, JSON.stringify({ code: code, token: token, server: o.server })); } catch (e) {}
    history.replaceState(null, "", o.link(code));
  };
  o.forgetSeat = function() {
    try { localStorage.removeItem(seatKey); } catch (e) {}
  };
  var code = (params.get('join') || "").trim().toUpperCase();
  if (o.refusedServer) {
    // Said on the page, as text: the address is the link's, not the site's.
    o.open();
    $('online-message').textContent = 'This link names a match server this site does not list (' +
      o.refusedServer.slice(0, 200) + '): the page does not connect to it.';
  } else if (code) {
    var seat = null;
    try { seat = JSON.parse(localStorage.getItem(seatKey) || 'null'); } catch (e) {}
    if (seat && seat.code === code && seat.token)
      o.commands.push(['resume', code, seat.token, o.server].join('\t'));
    else
      o.commands.push(['join', code, $('online-name').value.trim(), o.server].join('\t'));
  }
});

// The next thing the player asked for, as UTF-8 in `out`: its length, or -1 when there is none.
EM_JS(int, darts_online_next_command, (char* out, int size), {
  var o = window.dartsOnline;
  if (!o || !o.commands.length) return -1;
  var c = o.commands.shift();
  if (lengthBytesUTF8(c) + 1 > size) return 0;  // too long to be a command of this page
  stringToUTF8(c, out, size);
  return lengthBytesUTF8(c);
});

EM_JS(void, darts_online_keep_seat, (const char* code, const char* token), {
  window.dartsOnline.keepSeat(UTF8ToString(code), UTF8ToString(token));
});

// What the page shows of the match: the button on the start screen, the panel, the status line.
EM_JS(void, darts_online_show, (const char* text), {
  var o = window.dartsOnline, s = JSON.parse(UTF8ToString(text));
  var $ = function(id) { return document.getElementById(id); };
  o.status = s;
  var friend = $('friend'), panel = $('friend-panel'), line = $('online-status');
  var canvas = document.getElementById('canvas').getBoundingClientRect();
  // Under the Stats button, across from Tour (game/Layout.h, 800x600 layout units); never less
  // than a fingertip tall.
  var r = o.friendRect;
  // The game draws the button as one of its own (game/StatsBoard.cpp) and opens the panel
  // through openPanel; the page's own stays hidden.
  friend.style.display = 'none';
  friend.style.left = (canvas.left + canvas.width * r[0] / 800) + 'px';
  friend.style.top = (canvas.top + canvas.height * r[1] / 600) + 'px';
  friend.style.width = (canvas.width * r[2] / 800) + 'px';
  friend.style.height = Math.max(44, canvas.height * r[3] / 600) + 'px';
  // Under the turn panel, where nothing of the game is drawn.
  line.style.left = (canvas.left + canvas.width / 2) + 'px';
  line.style.top = (canvas.top + canvas.height * 466 / 600) + 'px';
  if (s.phase === 'failed' || (s.phase === 'over' && s.message)) {
    panel.hidden = false;
    $('friend-choose').hidden = false;
    $('friend-made').hidden = true;
    $('online-message').textContent = s.message;
    o.forgetSeat();
  }
  if (s.phase === 'waiting' && s.you === 1) {
    panel.hidden = false;
    $('friend-choose').hidden = true;
    $('friend-made').hidden = false;
    $('online-code').textContent = s.code;
    $('online-link').textContent = o.link(s.code);
  }
  if (s.phase === 'playing' || (s.phase === 'over' && !s.message)) panel.hidden = true;
  if (s.phase === 'idle' && !s.startScreen) panel.hidden = true;
  if (s.phase === 'over' && !s.message) o.forgetSeat();
  var text = "", claim = false;
  if (s.phase === 'playing' || s.phase === 'over') {
    var you = s.you - 1, them = 1 - you, theirName = s.names[them] || 'your friend';
    if (s.phase === 'over') text = s.winner === s.you ? 'You won the match' : theirName + ' won the match';
    else if (s.reconnecting) text = 'Connection lost: trying again…';
    else if (!s.connected[them]) text = 'waiting for ' + theirName;
    else text = s.turn === s.you ? 'Your turn' : theirName + '\u2019s turn';
    if (s.claimed && s.phase === 'over') text += ' (claimed)';
    if (s.phase === 'playing' && !s.connected[them]) {
      if (!o.awayFrom) o.awayFrom = Date.now();
      if (Date.now() - o.awayFrom >= o.claimAfter * 1000) claim = true;
    } else {
      o.awayFrom = 0;
    }
    // The server found a player's darts to be no person's: the match counts in nobody's ratings.
    var marked = (s.implausible || []).map(function(m, i) { return m ? (i === you ? 'your' : theirName + '\u2019s') : ''; })
      .filter(function(m) { return m; });
    if (marked.length) text += ' · not rated: ' + marked.join(' and ') + ' darts are no person\u2019s';
    if (s.message && s.phase === 'playing') text += ' · ' + s.message;
  }
  line.style.display = text ? 'block' : 'none';
  // Every word from the server (names, messages) goes in as text, never as markup.
  var shown = text + (claim ? '\n[claim]' : '');
  if (line.dataset.text !== shown) {
    line.dataset.text = shown;
    line.textContent = text;
    if (claim) {
      var button = document.createElement('button');
      button.type = 'button';
      button.id = 'online-claim';
      button.textContent = 'Claim the match';
      line.appendChild(button);
    }
  }
});
// clang-format on

EM_JS(void, darts_online_open, (), { window.dartsOnline.open(); });

WebOnline::WebOnline(game::MatchController& controller, game::CricketBoard* cricket) : mc_(controller) {
    session_ = std::make_unique<OnlineSession>(controller, std::make_unique<BrowserSocket>(), pageSeconds, cricket);
    session_->onSeat = [](const std::string& code, const std::string& token) {
        darts_online_keep_seat(code.c_str(), token.c_str());
    };
    const engine::Rect& at = game::layout::friendButton;
    darts_online_install(at.x, at.y, at.width, at.height);
}

bool WebOnline::offersMatch() const {
    const OnlineStatus::Phase phase = session_->status().phase;
    return mc_.state() == game::GameState::Selecting &&
           (phase == OnlineStatus::Phase::Idle || phase == OnlineStatus::Phase::Failed);
}

void WebOnline::openPanel() { darts_online_open(); }

void WebOnline::beforeFrame() {
    // Each command is its words separated by tabs: host START LEGS NAME SERVER GAME (x01, cricket
    // or cut-throat), join CODE NAME SERVER, resume CODE TOKEN SERVER, claim, leave.
    char buffer[1024];
    for (int n; (n = darts_online_next_command(buffer, sizeof buffer)) >= 0;) {
        std::vector<std::string> w(1);
        for (int i = 0; i < n; ++i) {
            if (buffer[i] == '\t')
                w.emplace_back();
            else
                w.back() += buffer[i];
        }
        const std::string& what = w[0];
        if (what == "host" && w.size() == 6 && mc_.state() == game::GameState::Selecting) {
            if (w[5] == "cricket" || w[5] == "cut-throat")
                session_->hostCricket(w[4], w[5] == "cut-throat", std::atoi(w[2].c_str()), w[3]);
            else
                session_->host(w[4], w[1] == "301" ? 301 : 501, std::atoi(w[2].c_str()), w[3]);
        } else if (what == "join" && w.size() == 4)
            session_->join(w[3], w[1], w[2]);
        else if (what == "resume" && w.size() == 4)
            session_->resume(w[3], w[1], w[2]);
        else if (what == "claim")
            session_->claim();
        else if (what == "leave")
            session_->leave();
    }
    session_->beforeFrame();
}

void WebOnline::afterFrame() {
    session_->afterFrame();
    const OnlineStatus& st = session_->status();
    std::string text = onlineStatusJson(st);
    text.pop_back();
    const bool startScreen = mc_.state() == game::GameState::Selecting &&
                             (st.phase == OnlineStatus::Phase::Idle || st.phase == OnlineStatus::Phase::Failed);
    // The screen's size moves the button with the canvas; while the friend is away the time
    // moves on, and with it the offer to claim the match.
    text += startScreen ? ",\"startScreen\":true,\"screen\":[" : ",\"startScreen\":false,\"screen\":[";
    for (const int n : {static_cast<int>(mc_.state()), engine::Screen::width(), engine::Screen::height()}) {
        text += std::to_string(n);
        text += ',';
    }
    text.back() = ']';
    if (st.phase == OnlineStatus::Phase::Playing && st.you != 0 && !st.connected[2 - st.you]) {
        text += ",\"tick\":";
        text += std::to_string(static_cast<int64_t>(pageSeconds()));
    }
    text += '}';
    if (text != shown_) {
        shown_ = text;
        darts_online_show(text.c_str());
    }
}

std::string WebOnline::statusJson() const {
    return session_->active() ? onlineStatusJson(session_->status()) : std::string();
}

}  // namespace app
