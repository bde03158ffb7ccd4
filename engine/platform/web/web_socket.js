// The browser side of the web platform's WebSocket (linked with --js-library): one socket at a
// time, its events queued here and taken by the game's frame, so nothing calls into the game
// from the browser's event handlers.
var LibraryDartsSocket = {
  $dartsSocket: {
    socket: null,
    events: [],  // [kind (0 opened, 1 message, 2 closed), text]
  },

  darts_socket_open__deps: ['$dartsSocket'],
  darts_socket_open: function(url) {
    var s = dartsSocket;
    if (s.socket) { s.socket.onclose = null; try { s.socket.close(); } catch (e) {} }
    var socket;
    try {
      socket = new WebSocket(UTF8ToString(url));
    } catch (e) {
      s.events.push([2, String(e && e.message || e)]);
      return;
    }
    s.socket = socket;
    socket.onopen = function() { if (s.socket === socket) s.events.push([0, '']); };
    socket.onmessage = function(e) { if (s.socket === socket && typeof e.data === 'string') s.events.push([1, e.data]); };
    socket.onclose = function(e) {
      if (s.socket !== socket) return;
      s.socket = null;
      s.events.push([2, String(e.code)]);
    };
  },

  darts_socket_send__deps: ['$dartsSocket'],
  darts_socket_send: function(text) {
    var socket = dartsSocket.socket;
    if (socket && socket.readyState === 1) socket.send(UTF8ToString(text));
  },

  darts_socket_close__deps: ['$dartsSocket'],
  darts_socket_close: function() {
    var s = dartsSocket;
    if (!s.socket) return;
    var socket = s.socket;
    s.socket = null;
    try { socket.close(); } catch (e) {}
    s.events.push([2, 'closed']);
  },

  // The next event: its kind (-1 when there is none) and its text, copied into a new buffer
  // the caller frees.
  darts_socket_next__deps: ['$dartsSocket', '$stringToNewUTF8'],
  darts_socket_next: function(textOut) {
    var e = dartsSocket.events.shift();
    if (!e) return -1;
    HEAPU32[textOut >> 2] = stringToNewUTF8(e[1]);
    return e[0];
  },
};

mergeInto(LibraryManager.library, LibraryDartsSocket);
