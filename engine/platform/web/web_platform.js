// The browser side of the web backend (linked with --js-library): touch, mouse and keyboard
// from the page's own listeners, and a Web Audio output fed from the engine's mixer.
//
// Touches are taken anywhere on the page, not only on the canvas: on a phone held sideways the
// margins beside the game are where the thumbs rest, and a tap there must still stop a gauge.
// Positions are CSS pixels from the canvas's top left corner with their fraction kept; a touch
// in a margin lies outside the canvas and reaches the game as a point off its screen.
//
// Browsers start or resume sound only from a user activation: a touch's end, a click's release
// or a key counts, a touch's start does not. Every such release asks the audio to resume until
// it runs.

var LibraryDartsWeb = {
  $dartsWeb: {
    canvas: null,
    queue: [],          // [kind (0 press, 1 release), x, y] in CSS pixels from the canvas's top left
    pointer: null,      // the last mouse position, or where Tab has moved; Space and Enter tap there
    buttons: [],        // [x, y, width, height] in CSS pixels: what Tab moves between
    focused: -1,
    audio: null,
    nextTime: 0,        // when the next queued sound buffer starts, in the context's time
    lastPump: 0,
    discard: false,
    hidden: false,

    // Only touches on the game itself or on the bare page beside it: the failure screen's button,
    // the rotate overlay and the like keep their own.
    isGameTarget: function(target) {
      return target === dartsWeb.canvas || target === document.body || target === document.documentElement;
    },
    place: function(clientX, clientY) {
      var r = dartsWeb.canvas.getBoundingClientRect();
      return [clientX - r.left, clientY - r.top];
    },
    push: function(kind, p) {
      dartsWeb.queue.push([kind, p[0], p[1]]);
    },
    resumeAudio: function() {
      var a = dartsWeb.audio;
      if (a && a.state !== 'running' && !dartsWeb.hidden) a.resume().catch(function() {});
    },
    showFocus: function() {
      var ring = document.getElementById('focus');
      if (!ring) return;
      var b = dartsWeb.buttons[dartsWeb.focused];
      if (!b) { ring.style.display = 'none'; return; }
      var r = dartsWeb.canvas.getBoundingClientRect(), pad = 4;
      ring.style.left = (r.left + b[0] - pad) + 'px';
      ring.style.top = (r.top + b[1] - pad) + 'px';
      ring.style.width = (b[2] + 2 * pad) + 'px';
      ring.style.height = (b[3] + 2 * pad) + 'px';
      ring.style.display = 'block';
    },
  },

  darts_web_listen__deps: ['$dartsWeb'],
  darts_web_listen: function() {
    var w = dartsWeb, canvas = Module['canvas'];
    w.canvas = canvas;
    var touches = function(kind) {
      return function(e) {
        if (!w.isGameTarget(e.target)) return;
        // No scrolling or zooming, and no mouse events made up from the touch.
        e.preventDefault();
        for (var i = 0; i < e.changedTouches.length; ++i) {
          var t = e.changedTouches[i];
          w.push(kind, w.place(t.clientX, t.clientY));
        }
        w.pointer = null;
        w.focused = -1;
        w.showFocus();
        if (kind === 1) w.resumeAudio();
      };
    };
    window.addEventListener('touchstart', touches(0), { passive: false });
    window.addEventListener('touchend', touches(1), { passive: false });
    // A touch the browser cancels (a system gesture) is no release: it must not aim or throw.
    window.addEventListener('touchcancel', function(e) { if (w.isGameTarget(e.target)) e.preventDefault(); },
                            { passive: false });
    window.addEventListener('mousedown', function(e) {
      if (e.button !== 0 || !w.isGameTarget(e.target)) return;
      w.pointer = w.place(e.clientX, e.clientY);
      w.push(0, w.pointer);
    });
    window.addEventListener('mouseup', function(e) {
      if (e.button !== 0 || !w.isGameTarget(e.target)) return;
      w.pointer = w.place(e.clientX, e.clientY);
      w.push(1, w.pointer);
      w.resumeAudio();
    });
    window.addEventListener('mousemove', function(e) {
      w.pointer = w.place(e.clientX, e.clientY);
      if (w.focused >= 0) { w.focused = -1; w.showFocus(); }
    });
    canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    window['dartsAudio'] = function() { return w.audio ? w.audio.state : 'none'; };

    // The keyboard: Tab and Shift+Tab move the pointer between the buttons on the screen;
    // Space or Enter is a tap where the pointer is (the middle of the game until the mouse moves).
    var pointer = function() {
      if (w.pointer) return w.pointer;
      var r = canvas.getBoundingClientRect();
      return [r.width / 2, r.height / 2];
    };
    var tapKey = function(e) {
      return (e.key === ' ' || e.key === 'Enter') && !e.altKey && !e.ctrlKey && !e.metaKey;
    };
    window.addEventListener('keydown', function(e) {
      if (e.key === 'Tab' && w.buttons.length > 0) {
        e.preventDefault();
        var n = w.buttons.length;
        w.focused = w.focused < 0 ? (e.shiftKey ? n - 1 : 0) : (w.focused + (e.shiftKey ? n - 1 : 1)) % n;
        var b = w.buttons[w.focused];
        w.pointer = [b[0] + b[2] / 2, b[1] + b[3] / 2];
        w.showFocus();
      } else if (tapKey(e) && w.isGameTarget(e.target)) {
        e.preventDefault();
        if (!e.repeat) w.push(0, pointer());
      }
    });
    window.addEventListener('keyup', function(e) {
      if (tapKey(e) && w.isGameTarget(e.target)) {
        e.preventDefault();
        w.push(1, pointer());
      }
      w.resumeAudio();
    });
    window.addEventListener('resize', function() { w.showFocus(); });
  },

  // Copies up to `max` queued events into `out` (kind, x, y as floats) and returns how many.
  darts_web_take_input__deps: ['$dartsWeb'],
  darts_web_take_input: function(out, max) {
    var q = dartsWeb.queue, n = Math.min(q.length, max);
    for (var i = 0; i < n; ++i) {
      HEAPF32[(out >> 2) + 3 * i] = q[i][0];
      HEAPF32[(out >> 2) + 3 * i + 1] = q[i][1];
      HEAPF32[(out >> 2) + 3 * i + 2] = q[i][2];
    }
    q.splice(0, n);
    return n;
  },

  // The buttons on the screen now, `n` rectangles of four floats in drawing-buffer pixels from
  // the top left, for the keyboard.
  darts_web_set_targets__deps: ['$dartsWeb'],
  darts_web_set_targets: function(rects, n) {
    var w = dartsWeb, r = w.canvas.getBoundingClientRect();
    var scale = r.width > 0 ? w.canvas.width / r.width : 1;
    w.buttons = [];
    for (var i = 0; i < n; ++i) {
      var at = (rects >> 2) + 4 * i;
      w.buttons.push([HEAPF32[at] / scale, HEAPF32[at + 1] / scale, HEAPF32[at + 2] / scale, HEAPF32[at + 3] / scale]);
    }
    w.focused = -1;
    w.showFocus();
  },

  darts_web_announce: function(text) {
    var region = document.getElementById('announce');
    if (region) region.textContent = UTF8ToString(text);
  },

  // ---- Sound ----

  darts_audio_open__deps: ['$dartsWeb'],
  darts_audio_open: function() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    try {
      dartsWeb.audio = new Context();
    } catch (e) {
      return 0;
    }
    return 1;
  },

  // How many frames at `rate` the mixer should give now. While the context is not running the
  // mixer still moves on with the clock (its output is dropped), so a sound started before the
  // first touch does not burst out late.
  darts_audio_wanted__deps: ['$dartsWeb'],
  darts_audio_wanted: function(rate) {
    var w = dartsWeb, a = w.audio, now = performance.now() / 1000;
    var elapsed = w.lastPump ? now - w.lastPump : 0;
    w.lastPump = now;
    if (!a) return 0;
    if (a.state !== 'running') {
      w.discard = true;
      return Math.min(Math.round(elapsed * rate), Math.round(rate / 10));
    }
    w.discard = false;
    var lead = 0.1;  // seconds of sound queued ahead: enough for a frame that comes late
    if (w.nextTime < a.currentTime + 0.01) w.nextTime = a.currentTime + 0.02;
    var ahead = w.nextTime - a.currentTime;
    return ahead < lead ? Math.ceil((lead - ahead) * rate) : 0;
  },

  darts_audio_queue__deps: ['$dartsWeb'],
  darts_audio_queue: function(samples, frames, rate) {
    var w = dartsWeb, a = w.audio;
    if (!a || w.discard || frames <= 0) return;
    var buffer = a.createBuffer(1, frames, rate);
    buffer.getChannelData(0).set(HEAPF32.subarray(samples >> 2, (samples >> 2) + frames));
    var source = a.createBufferSource();
    source.buffer = buffer;
    source.connect(a.destination);
    source.start(w.nextTime);
    w.nextTime += frames / rate;
  },

  // A hidden page makes no sound; shown again, it plays on where it was allowed to before.
  darts_audio_pause__deps: ['$dartsWeb'],
  darts_audio_pause: function(paused) {
    var w = dartsWeb, a = w.audio;
    w.hidden = !!paused;
    if (!a) return;
    if (paused) {
      if (a.state === 'running') { w.wasRunning = true; a.suspend().catch(function() {}); }
    } else if (w.wasRunning) {
      w.wasRunning = false;
      w.lastPump = 0;
      a.resume().catch(function() {});
    }
  },
};

mergeInto(LibraryManager.library, LibraryDartsWeb);
