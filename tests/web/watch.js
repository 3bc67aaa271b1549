// What the page's tests and benchmarks count of a run, kept on the page's
// state (Module.canvas) as they read it: loaded before the page's own
// scripts (puppeteer's evaluateOnNewDocument), which tell it each thing that
// happens. The served page keeps no such counts.
//  presented, presentedAt  pictures handed over, and when the last was
//  presentTimes            when each was
//  drawn, drawnAt          of them shown, and when
//  waits, waitTimes        waits for a key begun, and when
//  presentedAtWait         pictures handed over when each began
//  presentedAtKey, keyTimes  and when a key ended it, at what time
//  waiting                 the program waits for a key now
//  keys                    the names of the keys sent to the program
//  sent                    and everything sent, as [kind, name, held]
// The key after Pause is the PC's: it ends the pause and the program never
// sees it. The counts of waits leave both out.
globalThis.vantrelWatch = (state, what, value, name, held) => {
    if (what === 'open')
        Object.assign(state, {
            presented: 0, presentedAt: 0, presentTimes: [], drawn: 0, drawnAt: 0, waits: 0, waitTimes: [], presentedAtWait: [],
            presentedAtKey: [], keyTimes: [], waiting: false, paused: false, resuming: false, keys: [], sent: [],
        });
    if (what === 'sent') {
        state.sent.push([value, name, held]);
        if (value === 'key')
            state.keys.push(name);
        if (value === 'pause') {
            state.paused = true;
        } else if (value === 'key' && state.paused) {
            state.paused = false;
            state.resuming = true;
        }
    } else if (what === 'presented') {
        state.presented++;
        state.presentedAt = performance.now();
        state.presentTimes.push(state.presentedAt);
    } else if (what === 'drawn') {
        state.drawn = state.presented;
        state.drawnAt = performance.now();
    } else if (what === 'waiting') {
        if (!value && state.resuming) {
            state.resuming = false;  // the key that ended a pause
        } else if (value && state.paused) {
            // a pause, not a wait for a key
        } else if (value && !state.waiting) {
            state.waits++;
            state.waitTimes.push(performance.now());
            state.presentedAtWait.push(state.presented);
            state.waiting = true;
        } else if (!value && state.waiting) {
            state.presentedAtKey.push(state.presented);
            state.keyTimes.push(performance.now());
            state.waiting = false;
        }
    }
};
