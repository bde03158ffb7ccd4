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
    // [kind, a, b]: 0 press, 1 release, 2 mouse moved (x, y in CSS pixels from the canvas's top
    // left); 3 key down, 4 key up (a: 1-4 the arrows left, right, up, down, 5 Space or Enter,
    // 6 Tab, 7 Shift+Tab)
    queue: [],
    buttons: [],        // [x, y, width, height] in CSS pixels: the ring shows round the focused one
    focused: -1,
    audio: null,
    nextTime: 0,        // when the next queued sound buffer starts, in the context's time
    lastPump: 0,
    discard: false,
    hidden: false,
    startAsked: false,  // a touch, click or key has asked the audio to start
    held: [],           // sound mixed while the audio was starting, to play once it runs
    heldFrames: 0,
    holdSeconds: 3,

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
      if (a && a.state !== 'running' && !dartsWeb.hidden) {
        dartsWeb.startAsked = true;
        a.resume().catch(function() {});
      }
    },
    play: function(chunk, rate) {
      var w = dartsWeb, a = w.audio;
      var buffer = a.createBuffer(1, chunk.length, rate);
      buffer.getChannelData(0).set(chunk);
      var source = a.createBufferSource();
      source.buffer = buffer;
      source.connect(a.destination);
      source.start(w.nextTime);
      w.nextTime += chunk.length / rate;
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
      w.push(0, w.place(e.clientX, e.clientY));
    });
    window.addEventListener('mouseup', function(e) {
      if (e.button !== 0 || !w.isGameTarget(e.target)) return;
      w.push(1, w.place(e.clientX, e.clientY));
      w.resumeAudio();
    });
    window.addEventListener('mousemove', function(e) {
      w.push(2, w.place(e.clientX, e.clientY));
    });
    canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    window['dartsAudio'] = function() { return w.audio ? w.audio.state : 'none'; };

    // The keyboard goes to the game's pointer (engine/platform's KeyPointer): the arrow keys move
    // it, Space or Enter taps where it is, Tab and Shift+Tab put it on the screen's buttons.
    var keyCode = function(e) {
      if (e.altKey || e.ctrlKey || e.metaKey) return 0;
      switch (e.key) {
        case 'ArrowLeft': case 'Left': return 1;
        case 'ArrowRight': case 'Right': return 2;
        case 'ArrowUp': case 'Up': return 3;
        case 'ArrowDown': case 'Down': return 4;
        case ' ': case 'Spacebar': case 'Enter': return 5;
        case 'Tab': return w.buttons.length > 0 ? (e.shiftKey ? 7 : 6) : 0;
        default: return 0;
      }
    };
    window.addEventListener('keydown', function(e) {
      var code = keyCode(e);
      if (!code || !(w.isGameTarget(e.target) || code >= 6)) return;
      e.preventDefault();
      if (!e.repeat || code <= 4) w.queue.push([3, code, 0]);
    });
    window.addEventListener('keyup', function(e) {
      var code = keyCode(e);
      if (code && code <= 5 && w.isGameTarget(e.target)) {
        e.preventDefault();
        w.queue.push([4, code, 0]);
      }
      w.resumeAudio();
    });
    window.addEventListener('resize', function() { w.showFocus(); });
  },

  // Copies up to `max` queued events into `out` (kind, a, b as floats) and returns how many.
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

  // The ring round the button Tab is on (-1: none).
  darts_web_focus__deps: ['$dartsWeb'],
  darts_web_focus: function(index) {
    dartsWeb.focused = index;
    dartsWeb.showFocus();
  },

  // Without its WebGL context the game cannot be seen; if the browser does not give it back
  // within a few seconds of the page being in sight, the page says so.
  // Calls back with the milliseconds the page has nothing else to do (between frames), or after
  // a tenth of a second with a short while where the browser cannot say (WebKit).
  darts_web_when_idle__deps: ['$getWasmTableEntry', '$callUserCallback'],
  darts_web_when_idle: function(callback) {
    var run = function(ms) { callUserCallback(function() { getWasmTableEntry(callback)(ms); }); };
    if (typeof requestIdleCallback === 'function')
      requestIdleCallback(function(deadline) { run(Math.floor(deadline.timeRemaining())); });
    else setTimeout(function() { run(8); }, 100);
  },

  darts_web_context_lost__deps: ['$dartsWeb'],
  darts_web_context_lost: function(lost) {
    var w = dartsWeb;
    clearTimeout(w.lostTimer);
    if (!lost) return;
    var wait = function() {
      w.lostTimer = setTimeout(function() {
        if (document.hidden) { wait(); return; }
        if (Module['onGameLost']) Module['onGameLost']('the browser took away the game\'s drawing (WebGL) and did not give it back');
      }, 3000);
    };
    wait();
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

  // How many frames at `rate` the mixer should give now. Before the first touch (or click, or
  // key) the mixer still moves on with the clock and its output is dropped, so a sound started
  // then does not burst out later. From that touch on the audio is starting, which takes a
  // browser a moment (Firefox 0.3-1.8 s): what the mixer gives meanwhile is held, up to the
  // last `holdSeconds`, and played as soon as the audio runs, a little late rather than lost.
  darts_audio_wanted__deps: ['$dartsWeb'],
  darts_audio_wanted: function(rate) {
    var w = dartsWeb, a = w.audio, now = performance.now() / 1000;
    var elapsed = w.lastPump ? now - w.lastPump : 0;
    w.lastPump = now;
    if (!a) return 0;
    if (a.state !== 'running') {
      w.discard = !w.startAsked;
      return Math.min(Math.round(elapsed * rate), Math.round(rate / 10));
    }
    w.discard = false;
    var lead = 0.1;  // seconds of sound queued ahead: enough for a frame that comes late
    if (w.nextTime < a.currentTime + 0.01) w.nextTime = a.currentTime + 0.02;
    if (w.held.length) {
      var held = w.held;
      w.held = [];
      w.heldFrames = 0;
      for (var i = 0; i < held.length; ++i) w.play(held[i], rate);
    }
    var ahead = w.nextTime - a.currentTime;
    return ahead < lead ? Math.ceil((lead - ahead) * rate) : 0;
  },

  darts_audio_queue__deps: ['$dartsWeb'],
  darts_audio_queue: function(samples, frames, rate) {
    var w = dartsWeb, a = w.audio;
    if (!a || w.discard || frames <= 0) return;
    var chunk = HEAPF32.slice(samples >> 2, (samples >> 2) + frames);
    if (a.state === 'running') {
      w.play(chunk, rate);
      return;
    }
    w.held.push(chunk);
    w.heldFrames += frames;
    while (w.heldFrames > w.holdSeconds * rate && w.held.length > 1) w.heldFrames -= w.held.shift().length;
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
