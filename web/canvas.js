// The web page's display, the browser's half of targets/canvas.cpp: the
// picture on a <canvas>, at its shape (4:3, or explore mode's 8:3) with
// sharp pixels, and the page's keys, taps and clicks as the PC's keys. When
// the program reads the pointer (explore mode), the mouse, touches and the
// wheel are the pointer instead: in the picture's pixels, a touch as the
// main button, a pinch as wheel steps.
//
// The page draws at its own rate: the animation frame after a picture came
// shows the latest one, so a refresh of the program is never lost from its
// timing, whatever the screen's rate; with no new picture the page asks for
// no frame, and a program that waits costs the browser nothing.
//
// The page needs a <canvas id="screen"> inside an element with id "stage"
// (what fullscreen shows); a button with id "fullscreen" is optional.
//
// Whoever watches the run (the page's tests) may set globalThis.vantrelWatch
// to a function before the page loads: it is told each thing that happens,
// as (state, what, value), and keeps its own counts.

mergeInto(LibraryManager.library, {
  // Sets up the page; 0 when there is none to show the picture on.
  canvas_open: function () {
    if (typeof document === 'undefined')
      return 0;
    const stage = document.getElementById('stage');
    const screen = document.getElementById('screen');
    if (!stage || !screen || !screen.getContext)
      return 0;
    // The page's own pixels; the screen shows them scaled.
    const picture = document.createElement('canvas');
    const state = {
      stage, screen, picture,
      events: [],        // [kind, name, held, x, y, buttons, steps] for the program to take
      wake: null,        // ends the program's wait early
      pointer: null,     // where the next picture is in the program's memory
      width: 0, height: 0,
      aspect: [4, 3],    // the shape it is shown at
      reads: false,      // the program reads the pointer: the mouse and touches are that
      ended: false,      // the program is done
      note: typeof globalThis.vantrelWatch === 'function' ? globalThis.vantrelWatch : () => {},
    };
    Module.canvas = state;
    state.note(state, 'open');
    const kinds = {key: 1, pause: 2, print_screen: 3, pointer: 4, wheel: 5, record: 6, upright: 7};
    const wake = () => { if (state.wake) state.wake(); };
    // What the picture shows, in words for those who cannot see it: said
    // politely where the run changes (a wait for a key begins or ends),
    // never at each picture. The key after Pause is the PC's, ending the
    // pause; it ends no wait of the program's.
    const said = document.getElementById('said');
    const scenes = [...document.querySelectorAll('#scenes li')].map((li) => li.textContent.trim());
    let part = 0, waiting = false, paused = false, resuming = false;  // 0 the title page, 1–4 the scenes, 5 the farewell
    const describe = () => {
      let text;
      if (state.explore)
        text = state.described || 'Explore mode: the scene as the eye sees it, beside a panel of its numbers and a plan from above';
      else if (part === 0)
        text = 'The title page: The Vantrel show, coded by Velkaris. A key goes on.';
      else if (part <= scenes.length)
        text = `Scene ${part} of ${scenes.length}: ${scenes[part - 1]}` + (waiting ? '. It has ended: a key goes on.' : '.');
      else
        text = 'The farewell: Thanks.';
      if (screen.getAttribute('aria-label') !== text) {
        screen.setAttribute('aria-label', text);
        if (said)
          said.textContent = text;
      }
    };
    state.onWaiting = (now) => {
      if (!now && resuming) {
        resuming = false;
      } else if (now && !paused && !waiting) {
        waiting = true;
        describe();
      } else if (!now && waiting) {
        waiting = false;
        part++;
        describe();
      }
    };
    // Explore mode's words for its picture (the object and the eye) are
    // said once the eye has stood still a moment, not at each step of a drag.
    let settling = null;
    // The state comes on the words' second line: the address follows it,
    // replaced rather than pushed so that Back still leaves the page. A
    // browser ignores or refuses a page that replaces its address more than
    // about 200 times in 10 s, as a drag at each picture would, and the
    // address would stay behind where the learner is: it is replaced at most
    // four times a second, the last place always among them.
    let placing = null, placed = -1e9;
    const place = () => {
      clearTimeout(placing);
      placing = null;
      placed = performance.now();
      const address = new URL(location.href);
      address.searchParams.set('explore', state.place);
      try { history.replaceState(history.state, '', address); } catch (e) { /* a file: page may refuse */ }
    };
    state.onDescribed = (said) => {
      const cut = said.indexOf('\n');
      const words = cut < 0 ? said : said.slice(0, cut);
      const where = cut < 0 ? '' : said.slice(cut + 1);
      if (where && where !== state.place) {
        state.place = where;
        if (!placing)
          placing = setTimeout(place, Math.max(0, placed + 250 - performance.now()));
      }
      state.described = words;
      clearTimeout(settling);
      settling = setTimeout(describe, 700);
    };
    state.explore = !!(Module.arguments && Module.arguments.some((a) => a === '--explore' || a.startsWith('--explore=')));
    describe();
    // Copy link copies the address, brought up to where the learner is; a
    // browser that will not copy is told what to copy by hand.
    const copy = document.getElementById('copy-link'), copied = document.getElementById('copied');
    if (copy && copied && state.explore) {
      copy.hidden = false;
      copy.addEventListener('click', () => {
        if (placing)
          place();
        const refused = () => { copied.textContent = `The browser would not copy it: the link is ${location.href}`; };
        if (navigator.clipboard && navigator.clipboard.writeText)
          navigator.clipboard.writeText(location.href).then(() => { copied.textContent = 'The link is copied.'; }, refused);
        else
          refused();
      });
    }

    const send = (kind, name, held, x = 0, y = 0, buttons = 0, steps = 0) => {
      if (kind === 'pause') {
        paused = true;
      } else if (kind === 'key' && paused) {
        paused = false;
        resuming = true;
      }
      state.note(state, 'sent', kind, name, held);
      state.events.push([kinds[kind], name, held, x, y, buttons, steps]);
      wake();
    };

    // The picture fills the largest area of its shape on the stage in two
    // steps, as the window does: a whole multiple of its pixels with nearest
    // pixels (this canvas), then a smooth scale to the exact area (its CSS
    // size); nearest pixels all the way where the multiple is the area.
    const fit = () => {
      if (!state.width)
        return;
      const ratio = window.devicePixelRatio || 1;
      // The stage's padding keeps room for the focus ring; the key bar, when
      // there is one, takes its height.
      const style = getComputedStyle(stage);
      const bar = document.getElementById('keybar');
      const room = {
        width: stage.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
        height: stage.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom) -
                (bar ? bar.getBoundingClientRect().height : 0),
      };
      const [aw, ah] = state.aspect;
      let w = room.width, h = room.width * ah / aw;
      if (h > room.height) { h = room.height; w = h * aw / ah; }
      const dw = Math.max(1, Math.round(w * ratio)), dh = Math.max(1, Math.round(h * ratio));
      const kx = Math.max(1, Math.floor(dw / state.width)), ky = Math.max(1, Math.floor(dh / state.height));
      if (screen.width !== kx * state.width || screen.height !== ky * state.height) {
        screen.width = kx * state.width;
        screen.height = ky * state.height;
      }
      screen.style.width = (dw / ratio) + 'px';
      screen.style.height = (dh / ratio) + 'px';
      screen.style.imageRendering = (kx * state.width === dw && ky * state.height === dh) ? 'pixelated' : 'auto';
      const c = screen.getContext('2d');
      c.imageSmoothingEnabled = false;
      c.drawImage(picture, 0, 0, screen.width, screen.height);
    };

    state.frame = false;  // an animation frame is asked for
    const draw = () => {
      state.frame = false;
      if (state.pointer !== null) {
        const w = state.width, h = state.height;
        if (picture.width !== w || picture.height !== h) {
          picture.width = w;
          picture.height = h;
        }
        const pixels = new Uint8ClampedArray(HEAPU8.buffer, state.pointer, w * h * 4);
        picture.getContext('2d').putImageData(new ImageData(pixels, w, h), 0, 0);
        state.pointer = null;
        fit();
        state.note(state, 'drawn');
      }
    };
    state.draw = (now) => {
      if (now)
        draw();
      else if (!state.frame) {
        state.frame = true;
        requestAnimationFrame(draw);
      }
    };
    // Explore mode's panel goes below the page while the screen is taller than wide.
    let upright = state.explore && Module.arguments.includes('--upright');
    window.addEventListener('resize', () => {
      if (state.explore && upright !== innerHeight > innerWidth)
        send('upright', "", 0, (upright = !upright) ? 1 : 0);
      fit();
    });
    document.addEventListener('fullscreenchange', () => { fit(); screen.focus(); });

    // A phone that gives only videos the whole screen (an iPhone) gives the
    // picture the whole viewport instead.
    const fullscreen = () => {
      if (!document.fullscreenEnabled) {
        document.body.classList.toggle('filled');
        fit();
      } else if (document.fullscreenElement) {
        document.exitFullscreen().catch(() => {});
      } else if (stage.requestFullscreen) {
        stage.requestFullscreen().catch(() => {});
      }
    };
    const button = document.getElementById('fullscreen');
    if (button)
      button.addEventListener('click', (e) => { e.preventDefault(); fullscreen(); screen.focus(); });

    // Record begins a film of what the picture shows, and ends it: the
    // program makes it and hands it over as a download of vantrel.gif.
    const records = [...document.querySelectorAll('#record, #keybar [data-send="record"]')];
    const filming = (on) => {
      for (const b of records) {
        b.textContent = on ? 'Stop' : 'Record';
        b.setAttribute('aria-pressed', on ? 'true' : 'false');
      }
    };
    Module.onFilm = (what, size) => {
      filming(what === 'recording');
      if (what !== 'recording' && said)
        said.textContent = what === 'saved' ? 'The film is saved as vantrel.gif (a download).' : 'The film could not be made.';
      state.note(state, 'film', what, size);
    };
    const record = document.getElementById('record');
    if (record)
      record.addEventListener('click', (e) => { e.preventDefault(); send('record', "", 0); screen.focus(); });

    // The keys, while the picture has the focus; elsewhere they are the
    // page's and the browser's. A key that types a character is named by it
    // as the layout types it without Shift; the others by their place on the
    // keyboard.
    const held = (e) => (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
                        (e.getModifierState && e.getModifierState('CapsLock') ? 8 : 0) |
                        (e.getModifierState && e.getModifierState('NumLock') ? 16 : 0);
    const printable = (k) => k.length === 1 && k >= ' ' && k <= '~';
    const modifiers = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'ScrollLock'];
    let printed = false;  // Print Screen's key went down (some systems report only its release)
    // The browser's own keys stay its own (zoom, reload, fullscreen, its
    // tools, a tab or a window closed): any key ends a scene, so the program
    // misses none of them. In the show Tab moves the focus on, as on any
    // page; in explore mode it picks the next point, and F6 moves it on.
    const browsers = ['F5', 'F11', 'F12'];
    const leave = () => {
      const next = [...document.querySelectorAll('a[href], button')].find((el) => el.getClientRects().length);
      if (next)
        next.focus();
    };
    screen.addEventListener('keydown', (e) => {
      const altGraph = e.getModifierState && e.getModifierState('AltGraph');  // Ctrl+Alt on some systems
      if (e.metaKey || (e.ctrlKey && !altGraph) || browsers.includes(e.code))
        return;
      if (e.code === 'Tab' && !state.reads)
        return;
      if (e.code === 'F6') {
        e.preventDefault();
        leave();
        return;
      }
      if ((e.code === 'Enter' || e.code === 'NumpadEnter') && e.altKey) {
        e.preventDefault();
        if (!e.repeat)
          fullscreen();
        return;
      }
      e.preventDefault();
      if (e.code === 'Pause') {
        if (!e.repeat) send('pause', "", 0);
        return;
      }
      if (e.code === 'PrintScreen') {
        printed = true;
        if (!e.repeat) send('print_screen', "", 0);
        return;
      }
      if (modifiers.includes(e.key))
        return;  // held with the key they modify
      let name = e.code;
      if (printable(e.key))
        name = e.key >= 'A' && e.key <= 'Z' ? e.key.toLowerCase() : e.key;
      else if ((e.code.length === 4 && e.code.startsWith('Key')) ||
               (e.code.length === 6 && e.code.startsWith('Digit')))
        name = e.code.slice(-1).toLowerCase();  // a letter or digit that typed another character (Alt on a Mac)
      send('key', name, held(e));
    });
    screen.addEventListener('keyup', (e) => {
      if (e.code === 'PrintScreen') {
        e.preventDefault();
        if (!printed) send('print_screen', "", 0);
        printed = false;
      }
    });
    // The key bar (for touch) sends what the keyboard's keys send, by the
    // same names; the keys stay the picture's.
    for (const b of document.querySelectorAll('#keybar button')) {
      b.addEventListener('click', (e) => {
        e.preventDefault();
        const what = b.dataset.send;
        if (what === 'fullscreen')
          fullscreen();
        else if (what)
          send(what, "", 0);
        else
          send('key', b.dataset.key, Number(b.dataset.held || 0));
        if (b.dataset.type)
          typed.focus();  // the phone's keyboard comes up for the prompt
        else
          screen.focus();
      });
    }
    // What the phone's keyboard types into the hidden line goes to the
    // program as the keyboard's keys; Enter and Esc end the line and give
    // the keys back to the picture. A keyboard that composes a word (most
    // phones' do) changes it in the line letter by letter: the word goes
    // over once it is done.
    const typed = document.getElementById('typed');
    const hand = () => {
      for (const c of typed.value)
        if (printable(c))
          send('key', c, 0);
      typed.value = '';
    };
    typed.addEventListener('input', (e) => {
      if (e.isComposing)
        return;
      if (e.inputType === 'deleteContentBackward')
        send('key', 'Backspace', 0);
      hand();
    });
    typed.addEventListener('compositionend', hand);
    typed.addEventListener('keydown', (e) => {
      const end = {Enter: 'Enter', NumpadEnter: 'Enter', Escape: 'Escape'}[e.code] || (e.key === 'Enter' ? 'Enter' : '');
      if (end) {
        e.preventDefault();
        send('key', end, 0);
        screen.focus();
      } else if (e.key === 'Backspace' && !typed.value) {
        e.preventDefault();
        send('key', 'Backspace', 0);
      }
    });

    // A tap or a click is the space bar, unless the program reads the pointer.
    screen.addEventListener('pointerdown', (e) => {
      if (e.button !== 0)
        return;  // the main button, a touch or a pen
      e.preventDefault();
      screen.focus();
      if (state.reads)
        press(e);
      else
        send('key', ' ', 0);
    });

    // A point of the page in the picture's pixels.
    const to_picture = (x, y) => {
      const r = screen.getBoundingClientRect();
      return [Math.floor((x - r.left) * state.width / r.width), Math.floor((y - r.top) * state.height / r.height)];
    };
    const at = (e) => to_picture(e.clientX, e.clientY);
    const point = (p, buttons) => send('pointer', "", 0, p[0], p[1], buttons);
    let last = [0, 0];  // where the pointer was last, for the wheel

    // The mouse and the pen as they are. A finger is the main button held
    // down; its press is held back until it moves or lifts, so that a
    // second finger, which makes it a pinch, neither picks a point nor
    // turns the eye. A pinch is the wheel: a step for each tenth that the
    // fingers' distance grows (nearer) or shrinks (farther).
    const fingers = new Map();  // pointerId: [clientX, clientY]
    let finger = null;          // the one finger that drags: {id, from, pressed}
    let pinch = null;           // the distance a pinch counts its steps from
    const two = () => [...fingers.values()].slice(0, 2);
    const spread = () => {
      const [a, b] = two();
      return Math.hypot(a[0] - b[0], a[1] - b[1]);
    };
    const step = Math.log(1.1);
    const press = (e) => {
      if (e.pointerType !== 'touch') {
        screen.setPointerCapture(e.pointerId);
        point(last = at(e), 1);
        return;
      }
      fingers.set(e.pointerId, [e.clientX, e.clientY]);
      if (fingers.size === 1 && pinch === null) {
        finger = {id: e.pointerId, from: at(e), pressed: false};
      } else if (fingers.size === 2) {
        if (finger && finger.pressed)
          point(last, 0);  // the drag ends where it was
        finger = null;
        pinch = Math.max(1, spread());
      }
    };
    screen.addEventListener('pointermove', (e) => {
      if (!state.reads)
        return;
      if (e.pointerType !== 'touch') {
        point(last = at(e), e.buttons & 1);
        return;
      }
      if (!fingers.has(e.pointerId))
        return;
      fingers.set(e.pointerId, [e.clientX, e.clientY]);
      if (pinch !== null && fingers.size >= 2) {
        const steps = Math.trunc(Math.log(spread() / pinch) / step);
        if (steps !== 0) {
          pinch *= Math.pow(1.1, steps);
          const [a, b] = two();
          last = to_picture((a[0] + b[0]) / 2, (a[1] + b[1]) / 2);
          send('wheel', "", 0, last[0], last[1], 0, steps);
        }
      } else if (finger && finger.id === e.pointerId) {
        if (!finger.pressed) {
          finger.pressed = true;
          point(finger.from, 1);
        }
        point(last = at(e), 1);
      }
    });
    const lift = (e, cancelled) => {
      if (!state.reads)
        return;
      if (e.pointerType !== 'touch') {
        if (cancelled || e.button === 0)
          point(last = cancelled ? last : at(e), 0);
        return;
      }
      if (!fingers.delete(e.pointerId))
        return;
      if (finger && finger.id === e.pointerId) {
        if (!cancelled && !finger.pressed)
          point(finger.from, 1);  // a tap
        if (!cancelled || finger.pressed)
          point(last = cancelled ? last : at(e), 0);
        finger = null;
      }
      if (fingers.size === 0)
        pinch = null;
    };
    screen.addEventListener('pointerup', (e) => lift(e, false));
    screen.addEventListener('pointercancel', (e) => lift(e, true));

    // The wheel: a step a notch (an event of a mouse's wheel, or of a few
    // lines), a touchpad's small scrolls summed up to steps, and its pinch
    // (small scrolls with Ctrl, by which the browser would zoom the page)
    // counted as a pinch of fingers is. Up or away from the user is nearer.
    let rolled = 0;
    screen.addEventListener('wheel', (e) => {
      if (!state.reads)
        return;
      e.preventDefault();
      const px = e.deltaY * [1, 40, 800][e.deltaMode];
      if (Math.abs(px) >= 40)
        rolled = -Math.sign(px) * Math.max(1, Math.round(Math.abs(px) / 120));
      else if (e.ctrlKey)
        rolled -= px / 100 / step;  // the browser zooms by e^(-deltaY / 100)
      else
        rolled -= px / 100;
      const steps = Math.trunc(rolled);
      rolled -= steps;
      if (steps !== 0)
        send('wheel', "", 0, last[0], last[1], 0, steps);
    }, {passive: false});
    screen.addEventListener('contextmenu', (e) => e.preventDefault());
    screen.tabIndex = 0;
    screen.focus();
    return 1;
  },

  // The picture (RGBA, `width` × `height`, shown at `aspect_width` :
  // `aspect_height`) is at `pixels` until the next one; `reads` when the
  // program reads the pointer.
  canvas_present: function (pixels, width, height, aspect_width, aspect_height, reads) {
    const state = Module.canvas;
    state.pointer = pixels;
    state.width = width;
    state.height = height;
    state.aspect = [aspect_width, aspect_height];
    if (state.reads !== !!reads) {
      state.reads = !!reads;
      // Crosshairs to pick a point with, and no scroll or zoom of the page
      // under a finger that drags.
      state.screen.classList.toggle('pointer', state.reads);
    }
    state.note(state, 'presented');
    state.draw();
  },

  // The next event into `name` (at most `size` bytes) and `values` (held, x,
  // y, buttons, steps); its kind, 0 when there is none.
  canvas_next_event: function (name, size, values) {
    const e = Module.canvas.events.shift();
    if (!e)
      return 0;
    stringToUTF8(e[1], name, size);
    for (let i = 0; i < 5; i++)
      HEAP32[(values >> 2) + i] = e[2 + i];
    return e[0];
  },

  // The program waits for the user (`waiting`), or a key came that ends the
  // wait.
  canvas_waiting: function (waiting) {
    const state = Module.canvas;
    state.onWaiting(!!waiting);
    state.note(state, 'waiting', !!waiting);
  },

  // Gives the browser its turn until an event arrives or `ms` pass.
  canvas_wait__deps: ['$Asyncify'],
  canvas_wait: function (ms) {
    return Asyncify.handleAsync(async () => {
      const state = Module.canvas;
      if (state.events.length)
        return;
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, ms);
        state.wake = () => { clearTimeout(timer); resolve(); };
      });
      state.wake = null;
    });
  },

  // The picture in words, said to those who cannot see it once it has settled.
  canvas_describe: function (words) {
    Module.canvas.onDescribed(UTF8ToString(words));
  },

  // The program is done with the page: the last picture stays. It is drawn
  // now, not at the next frame: its pixels are the program's memory, freed
  // as the program ends.
  canvas_close: function () {
    const state = Module.canvas;
    state.draw(true);
    state.ended = true;
    if (Module.onShowEnded)
      Module.onShowEnded();
  },
});
