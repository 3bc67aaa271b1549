// The page as a person uses it, in Debian's chromium or firefox-esr
// (headless), served as a static folder on 127.0.0.1 by the server of ./run-web (scripts/serve.py), compressed:
//  - at each of the six waits for a key (the title page, the end of each
//    scene, the farewell) the canvas holds exactly the picture the native
//    program shows there, and as many pictures came before it as natively;
//  - a key, a tap, Enter, a click and a letter each go on; the page keeps
//    its focus and does not scroll;
//  - the button and Alt+Enter go fullscreen and back, the picture 4:3 in
//    both, and Alt+Enter does not reach the program;
//  - Pause freezes a scene until a key that the program does not get;
//    Print Screen downloads the picture at 4:3 as vantrel-001.png;
//  - the scenes last what they last on the PC, within 2 % (less the time
//    the browser stood still, as a loaded machine holds it up);
//  - the title and the farewell are lines on the console, which has no
//    error, and no request fails;
//  - explore mode (?explore): its picture, 8:3, is the native program's
//    after the same steps, taken by a mouse drag, the wheel, a finger's
//    drag, a pinch and keys; a tap picks a point; the keys neither scroll
//    the page nor move the focus, and Esc ends it.
// Screenshots are left in --out to look at.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';

const args = {};
for (let i = 2; i < process.argv.length; i += 2)
    args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const require = createRequire(path.join(path.resolve(args.modules), 'package.json'));
const puppeteer = require('puppeteer-core');

let failures = 0;
const check = (ok, what) => {
    console.log(`${ok ? 'ok' : 'FAIL'} ${what}`);
    if (!ok)
        failures++;
    return ok;
};

// A PNG as RGBA: the native pictures are 4-bit palette images; the
// downloaded one is whatever the browser writes.
function readPng(file) {
    const data = fs.readFileSync(file);
    let pos = 8, width = 0, height = 0, depth = 0, type = 0, palette = null;
    const idat = [];
    while (pos < data.length) {
        const length = data.readUInt32BE(pos), kind = data.toString('latin1', pos + 4, pos + 8);
        const body = data.subarray(pos + 8, pos + 8 + length);
        if (kind === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            depth = body[8];
            type = body[9];
        } else if (kind === 'PLTE') {
            palette = body;
        } else if (kind === 'IDAT') {
            idat.push(body);
        }
        pos += 12 + length;
    }
    const channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[type];
    const bpp = Math.max(1, (channels * depth) >> 3), stride = (width * channels * depth + 7) >> 3;
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        for (let x = 0; x < stride; x++) {
            const v = raw[y * (stride + 1) + 1 + x];
            const a = x >= bpp ? rows[y * stride + x - bpp] : 0;
            const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
            const c = x >= bpp && y > 0 ? rows[(y - 1) * stride + x - bpp] : 0;
            const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
            const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
            rows[y * stride + x] = (v + predicted) & 255;
        }
    }
    const rgba = Buffer.alloc(width * height * 4);
    for (let y = 0; y < height; y++)
        for (let x = 0; x < width; x++) {
            const o = (y * width + x) * 4;
            if (type === 3) {
                const bit = x * depth, byte = rows[y * stride + (bit >> 3)];
                const index = (byte >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
                rgba[o] = palette[index * 3];
                rgba[o + 1] = palette[index * 3 + 1];
                rgba[o + 2] = palette[index * 3 + 2];
                rgba[o + 3] = 255;
            } else {
                const s = y * stride + x * channels;
                rgba[o] = rows[s];
                rgba[o + 1] = rows[s + (channels >= 3 ? 1 : 0)];
                rgba[o + 2] = rows[s + (channels >= 3 ? 2 : 0)];
                rgba[o + 3] = channels === 4 ? rows[s + 3] : channels === 2 ? rows[s + 1] : 255;
            }
        }
    return { width, height, rgba };
}

// Polls `condition` (a function run in the page) until it holds.
async function until(page, what, condition, arg, seconds = 30) {
    try {
        await page.waitForFunction(condition, { polling: 20, timeout: seconds * 1000 }, arg);
        return check(true, what);
    } catch (e) {
        check(false, `${what} (not within ${seconds} s)`);
        return false;
    }
}

// The n-th wait for a key has begun and its picture is on the canvas.
const atWait = (page, n) =>
    until(page, `wait ${n} for a key, its picture drawn`, (n) => {
        const s = window.Module && Module.canvas;
        return s && s.waits === n && s.waiting && s.drawn === s.presented;
    }, n);

const shown = (page) =>
    page.evaluate(() => {
        const c = Module.canvas.picture;
        const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let s = '';
        for (let i = 0; i < pixels.length; i += 0x8000)
            s += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
        return { width: c.width, height: c.height, rgba: btoa(s) };
    });

const shownPicture = async (page) => {
    const got = await shown(page);
    got.rgba = Buffer.from(got.rgba, 'base64');
    return got;
};

// Bytes that differ between two pictures; -1 for another size.
function differ(a, b) {
    if (a.width !== b.width || a.height !== b.height)
        return -1;
    let n = 0;
    for (let i = 0; i < a.rgba.length; i++)
        n += a.rgba[i] !== b.rgba[i];
    return n;
}

// The canvas against the native picture (`name`.png; for the text screen,
// whose cursor blinks, `name`-cursor-off.png will do too).
async function samePicture(page, name, what) {
    const got = await shown(page);
    got.rgba = Buffer.from(got.rgba, 'base64');
    const want = readPng(path.join(args.native, name + '.png'));
    let d = differ(got, want);
    const off = path.join(args.native, name + '-cursor-off.png');
    if (d !== 0 && fs.existsSync(off) && differ(got, readPng(off)) === 0)
        d = 0;
    return check(d === 0, `${what}: the canvas equals the native picture, ${got.width} × ${got.height}` +
                 (d > 0 ? ` (${d} bytes differ)` : d < 0 ? ` (natively ${want.width} × ${want.height})` : ''));
}

// The canvas is an image whose label says what it shows, and the same words
// are announced politely.
async function said(page, what, pattern) {
    const s = await page.evaluate(() => {
        const c = document.getElementById('screen'), live = document.querySelector('[aria-live]');
        return { role: c.getAttribute('role'), label: c.getAttribute('aria-label'),
                 live: live && live.getAttribute('aria-live'), text: live && live.textContent };
    });
    check(s.role === 'img' && pattern.test(s.label) && s.live === 'polite' && s.text === s.label,
          `${what}: the canvas is an image labelled "${s.label}", said politely`);
}

// The page must stay where it is and keep the keys.
async function steady(page, what) {
    const s = await page.evaluate(() => ({
        x: window.scrollX, y: window.scrollY, focus: document.activeElement && document.activeElement.id,
    }));
    check(s.x === 0 && s.y === 0 && s.focus === 'screen', `${what}: no scroll, focus on the canvas (${JSON.stringify(s)})`);
}

async function screenshot(page, name) {
    await page.screenshot({ path: path.join(args.out, name + '.png') });
}

// --- explore mode -------------------------------------------------------------

// The last picture of explore mode natively (in the pages' own pixels) after
// the keys of `script`.
function nativeExplore(script) {
    const dir = fs.mkdtempSync(path.join(args.out, 'explore-'));
    const run = spawnSync(args.vantrel, ['--headless', '--explore', '--keys', script, '--frames', dir,
                                         '--aspect', 'square'], { stdio: ['ignore', 'ignore', 'pipe'] });
    if (run.status !== 0)
        throw new Error(`native explore mode ended with ${run.status}: ${run.stderr}`);
    // Named by the refresh each was shown at; beside them, their list.
    const frames = fs.readdirSync(dir).filter((f) => f.endsWith('.png'))
        .sort((x, y) => x.length - y.length || (x < y ? -1 : 1)).map((f) => readPng(path.join(dir, f)));
    return frames.filter((f) => f.width === 1280).pop();
}

// A page that counts the run's pictures and waits (see watch.js).
const watch = fs.readFileSync(new URL('./watch.js', import.meta.url), 'utf8');
async function watchedPage(browser) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(watch);
    return page;
}

async function explore(browser, port, errors) {
    const page = await watchedPage(browser);
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    if (!firefox)
        await page.setViewport({ width: 1024, height: 768, hasTouch: true });  // a touch screen beside the mouse
    await page.goto(`http://127.0.0.1:${port}/?explore`);
    const session = firefox ? null : await page.createCDPSession();
    // Everything the page was handed has been taken, and the picture it made
    // is drawn while the program waits again.
    const settled = (what, before) => until(page, what, (before) => {
        const s = window.Module && Module.canvas;
        return s && s.presented > before && s.events.length === 0 && s.waiting && s.drawn === s.presented;
    }, before);
    const presented = () => page.evaluate(() => Module.canvas.presented);
    const keys = [];
    const same = async (what, step) => {
        if (step)
            keys.push(step);
        const got = await shown(page);
        got.rgba = Buffer.from(got.rgba, 'base64');
        const want = nativeExplore(keys.map((k) => '0:' + k).join(','));
        const d = differ(got, want);
        check(d === 0, `explore mode, ${what}: the canvas equals the native picture after ` +
              `"${keys.join(' ') || 'no key'}", ${got.width} × ${got.height}` + (d > 0 ? ` (${d} bytes differ)` : ''));
        return got;
    };

    if (!(await settled('explore mode opens in the page', 0)))
        throw new Error('explore mode never showed its picture');
    await screenshot(page, 'explore-start');
    const looks = await page.evaluate(() => {
        const r = Module.canvas.screen.getBoundingClientRect(), style = getComputedStyle(Module.canvas.screen);
        return { shape: r.width / r.height, cursor: style.cursor, touch: style.touchAction };
    });
    check(Math.abs(looks.shape - 8 / 3) < 0.01 && looks.cursor === 'crosshair' && looks.touch === 'none',
          `explore mode: the picture at 8:3, crosshairs, no touch action (${JSON.stringify(looks)})`);
    await same('at start');

    // A point of the page in the middle of the picture's pixel (x, y).
    const box = await page.evaluate(() => {
        const r = Module.canvas.screen.getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    const at = (x, y) => ({ x: box.left + (x + 0.5) * box.width / 1280, y: box.top + (y + 0.5) * box.height / 350 });

    // Ten pixels of a drag to the left turn the eye as the Left key does (5°).
    let before = await presented();
    let p = at(400, 200), q = at(390, 200);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.move(q.x, q.y);
    await page.mouse.up();
    await settled('a mouse drag shows its picture', before);
    await screenshot(page, 'explore-dragged');
    await same('a drag of the mouse', 'Left');
    // The label names the object and the eye, said once the eye stands
    // still: the drag turned theta from the first scene's start.
    await until(page, 'explore mode\'s label names the object and the eye, said politely', () => {
        const label = Module.canvas.screen.getAttribute('aria-label'), live = document.getElementById('said');
        return /^Explore mode: the pyramid .*; the eye at rho [\d.-]+, theta [\d.-]+, phi [\d.-]+$/.test(label) &&
               !/theta 0,/.test(label) && live.textContent === label && live.getAttribute('aria-live') === 'polite';
    });

    before = await presented();
    await page.mouse.wheel({ deltaY: -100 });
    await settled('a wheel step shows its picture', before);
    await same('a step of the wheel', 'PgUp');
    // A touchpad: four small scrolls make a step; its pinch, small scrolls
    // with Ctrl, a step for each tenth it spreads (the browser's zoom by
    // e^(-deltaY / 100)).
    before = await presented();
    for (let i = 0; i < 4; i++)
        await page.mouse.wheel({ deltaY: -25 });
    await settled('four small scrolls show their picture', before);
    await page.keyboard.down('Control');
    await page.mouse.wheel({ deltaY: -10 });
    await page.keyboard.up('Control');
    await settled('a touchpad\'s pinch shows its picture', before + 1);
    keys.push('PgUp');
    await same('four small scrolls and a touchpad\'s pinch', 'PgUp');

    const touch = (type, points) => session.send('Input.dispatchTouchEvent', {
        type, touchPoints: points.map(([x, y], id) => ({ x, y, id })),
    });
    // Fingers: chromium's part (Firefox has no touches headless).
    if (!firefox) {
        before = await presented();
        p = at(300, 100);
        q = at(310, 100);
        await touch('touchStart', [[p.x, p.y]]);
        await touch('touchMove', [[q.x, q.y]]);
        await touch('touchEnd', []);
        await settled('a finger\'s drag shows its picture', before);
        await same('a drag of a finger', 'Right');

        // Two fingers a hundred pixels apart spread to 116: one step nearer.
        before = await presented();
        const c = at(320, 175);
        await touch('touchStart', [[c.x - 50, c.y], [c.x + 50, c.y]]);
        await touch('touchMove', [[c.x - 54, c.y], [c.x + 54, c.y]]);
        await touch('touchMove', [[c.x - 58, c.y], [c.x + 58, c.y]]);
        await touch('touchEnd', []);
        await settled('a pinch shows its picture', before);
        await screenshot(page, 'explore-pinched');
        await same('a pinch', 'PgUp');
    }

    for (const [key, name] of [['Tab', 'Tab'], ['ArrowUp', 'Up'], ['PageDown', 'PgDn']]) {
        before = await presented();
        await page.keyboard.press(key);
        await settled(`${name} shows its picture`, before);
        keys.push(name);
    }
    const keyed = await same('Tab, Up and PgDn');
    await steady(page, 'explore mode after Tab, Up and PgDn');

    // A tap picks the point nearest to it.
    before = await presented();
    p = at(320, 175);
    if (firefox) {
        await page.mouse.click(p.x, p.y);
    } else {
        await touch('touchStart', [[p.x, p.y]]);
        await touch('touchEnd', []);
    }
    await settled('a tap (in Firefox a click) shows its picture', before);
    const tapped = await shown(page);
    check(tapped.rgba !== keyed.rgba.toString('base64'), 'a tap picks a point: the picture changed');
    await screenshot(page, 'explore-tapped');

    // F6 gives the keys back to the page, where Tab is the program's: Esc
    // then ends nothing until the picture has the focus again.
    await page.keyboard.press('F6');
    const away = await page.evaluate(() => document.activeElement.tagName);
    check(away === 'A' || away === 'BUTTON', `explore mode: F6 moves the focus to the page (${away})`);
    await page.keyboard.press('Escape');
    await page.focus('#screen');
    await page.keyboard.press('Escape');
    await until(page, 'Esc ends explore mode, and the page says so', () => Module.canvas.ended &&
                !document.getElementById('over-explore').hidden && document.getElementById('over').hidden);
    const escapes = await page.evaluate(() => Module.canvas.keys.filter((k) => k === 'Escape').length);
    check(escapes === 1, `explore mode: only the Esc pressed on the picture reached the program (${escapes})`);
    await page.close();
}

// --- a phone -------------------------------------------------------------------

// A phone held upright (390 × 844, touch): the key bar under the picture,
// its buttons sending what the keyboard's keys send; explore mode driven by
// it shows what the native program shows after the same keys.
// A tap on the key bar's button named `label`, in its middle.
async function tapBar(page, label) {
    const box = await page.evaluate((label) => {
        const b = [...document.querySelectorAll('#keybar button')]
            .find((b) => b.getClientRects().length && b.textContent === label);
        const r = b.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, label);
    await page.touchscreen.tap(box.x, box.y);
}

async function phone(browser, port, errors) {
    const open = async (url) => {
        const page = await watchedPage(browser);
        page.on('pageerror', (e) => errors.push(String(e)));
        page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
        await page.setViewport({ width: 390, height: 844, hasTouch: true, isMobile: true });
        await page.goto(url);
        return page;
    };
    const tap = tapBar;
    const bar = (page) => page.evaluate(() => [...document.querySelectorAll('#keybar button')]
        .filter((b) => b.getClientRects().length).map((b) => b.textContent));
    const sent = (page) => page.evaluate(() => Module.canvas.sent.splice(0));
    const press = async (page, key) => {
        const [held, name] = key.startsWith('Shift+') ? [true, key.slice(6)] : [false, key];
        if (held)
            await page.keyboard.down('Shift');
        await page.keyboard.press(name);
        if (held)
            await page.keyboard.up('Shift');
    };

    // The show: Next goes on; Print Screen and Pause are the keys'.
    let page = await open(`http://127.0.0.1:${port}/`);
    await atWait(page, 1);
    check(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), 'the phone\'s main pointer is coarse');
    const shown = await bar(page);
    check(JSON.stringify(shown) === JSON.stringify(['Next', 'Pause', 'Print Screen', 'Fullscreen', 'Record']),
          `the show's key bar: ${shown.join(', ')}`);
    await screenshot(page, 'phone-title');
    await sent(page);
    await tap(page, 'Next');
    await atWait(page, 2);
    await page.focus('#screen');
    await press(page, ' ');
    await atWait(page, 3);
    await tap(page, 'Print Screen');
    await press(page, 'PrintScreen');
    for (const pause of [() => tap(page, 'Pause'), () => press(page, 'Pause')]) {
        await pause();
        await press(page, 'x');  // the key that ends the pause
    }
    const got = (await sent(page)).map((e) => JSON.stringify(e));
    const picture = await (await page.$('#screen')).boundingBox();
    await page.touchscreen.tap(picture.x + picture.width / 2, picture.y + picture.height / 2);
    await atWait(page, 4);  // a tap on the picture goes on
    check(got.length === 8 && got[0] === got[1] && got[2] === got[3] && got[4] === got[6] &&
          got[2] === '["print_screen","",0]' && got[4] === '["pause","",0]',
          `the show's bar sends what its keys send: ${got.join(' ')}`);
    await page.close();

    // Explore mode upright.
    page = await open(`http://127.0.0.1:${port}/?explore`);
    const settled = async (what, before) => until(page, what, (before) => {
        const s = window.Module && Module.canvas;
        return s && s.presented > before && s.events.length === 0 && s.waiting && s.drawn === s.presented;
    }, before);
    await settled('explore mode opens on the phone', 0);
    await screenshot(page, 'phone-explore');
    const labels = await bar(page);
    const keys = {
        '←': 'ArrowLeft', '→': 'ArrowRight', '↑': 'ArrowUp', '↓': 'ArrowDown', PgUp: 'PageUp', PgDn: 'PageDown',
        '[': '[', ']': ']', 1: '1', 2: '2', 3: '3', 4: '4', Space: ' ', '<': 'Shift+Comma', '>': 'Shift+Period',
        Tab: 'Tab', R: 'KeyR', B: 'KeyB', '=': 'Equal', Esc: 'Escape',
    };
    check(JSON.stringify(labels) === JSON.stringify([...Object.keys(keys).sort((a, b) =>
        labels.indexOf(a) - labels.indexOf(b)), 'Fullscreen', 'Record']) && labels.length === Object.keys(keys).length + 2,
          `explore mode's key bar: ${labels.join(' ')}`);
    const steps = [];
    for (const [label, step] of [['←', 'Left'], ['PgUp', 'PgUp'], ['2', '2'], ['Tab', 'Tab']]) {
        const before = await page.evaluate(() => Module.canvas.presented);
        await tap(page, label);
        await settled(`the bar's ${label} shows its picture`, before);
        steps.push(step);
    }
    const got2 = await shownPicture(page);
    const want = nativeUpright(steps.map((k) => '0:' + k).join(','));
    const d = differ(got2, want);
    check(d === 0, `explore mode upright, by the bar: the canvas equals the native picture after "${steps.join(' ')}"` +
          (d > 0 ? ` (${d} bytes differ)` : d < 0 ? ' (another size)' : ''));
    await screenshot(page, 'phone-explore-stepped');
    // The bar's = opens the prompt and brings up the phone's keyboard (the
    // hidden line has the focus), which types a value and Enter; then one
    // whose name the keyboard composes as a word, as most phones' do.
    const session = await page.createCDPSession();
    const typed = [];
    const prompt = async (what, type) => {
        await tap(page, '=');
        check(await page.evaluate(() => document.activeElement && document.activeElement.id === 'typed'),
              `the bar's = gives the hidden line the focus, for the phone's keyboard (${what})`);
        await type();
        const before = await page.evaluate(() => Module.canvas.presented);
        await page.keyboard.press('Enter');
        await settled(`a value typed on the phone's keyboard, ${what}, is taken`, before);
        check(await page.evaluate(() => document.activeElement && document.activeElement.id === 'screen'),
              `Enter gives the keys back to the picture (${what})`);
    };
    await prompt('typed', async () => {
        await page.keyboard.type('rho 2.5');
        await screenshot(page, 'phone-explore-prompt');
    });
    typed.push('=', 'r', 'h', 'o', 'Space', '2', '.', '5', 'Enter');
    await prompt('composed', async () => {
        for (const word of ['p', 'ph', 'phi'])
            await session.send('Input.imeSetComposition', { text: word, selectionStart: word.length, selectionEnd: word.length });
        await session.send('Input.insertText', { text: 'phi' });
        await page.keyboard.type(' 60');
    });
    typed.push('=', 'p', 'h', 'i', 'Space', '6', '0', 'Enter');
    const got3 = await shownPicture(page);
    // More keys than explore mode's type-ahead holds: natively one at a time.
    const want3 = nativeUpright([...steps, ...typed].map((k, n) => `${n + 1}:${k}`).join(','));
    const d3 = differ(got3, want3);
    check(d3 === 0, `explore mode upright, values typed and composed on the phone's keyboard: the canvas equals the ` +
          `native picture after "${typed.join(' ')}"` + (d3 > 0 ? ` (${d3} bytes differ)` : d3 < 0 ? ' (another size)' : ''));
    await session.detach();
    // Every button against its key, Esc last.
    await sent(page);
    const unlike = [];
    for (const [label, key] of Object.entries(keys).filter(([l]) => l !== 'Esc' && l !== '=').concat([['Esc', 'Escape']])) {
        await tap(page, label);
        if (label === 'Esc') {
            await until(page, 'the bar\'s Esc ends explore mode', () => Module.canvas.ended);
            break;
        }
        await page.focus('#screen');
        await press(page, key);
        const [a, b] = (await sent(page)).map((e) => JSON.stringify(e));
        if (a !== b)
            unlike.push(`${label}: ${a} but ${key} ${b}`);
    }
    check(unlike.length === 0, `each button of explore mode's bar sends what its key sends${unlike.length ? ': ' +
          unlike.join('; ') : ''}`);
    await page.close();
}

// --- offline -----------------------------------------------------------------

// After one visit the page plays with the network gone: its server stopped
// (and, in chromium, the browser set offline as well). Before that, a new
// build on the server (another name for the kept files, and a page that
// says so) replaces the old files at the next visit.
async function offline(browser, errors) {
    const folder = fs.mkdtempSync(path.join(args.out, 'served-'));
    for (const name of fs.readdirSync(args.page))
        fs.copyFileSync(path.join(args.page, name), path.join(folder, name));
    const { server, port } = await serve(folder);
    const page = await watchedPage(browser);
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    const keptAs = (name) => until(page, `the service worker keeps the page's files as ${name}`, async (name) => {
        if (!navigator.serviceWorker.controller)
            return false;
        const names = await caches.keys();
        return names.length === 1 && names[0] === name && (await (await caches.open(name)).keys()).length >= 5;
    }, name);
    await page.goto(`http://127.0.0.1:${port}/`);
    const worker = fs.readFileSync(path.join(folder, 'sw.js'), 'utf8');
    const first = /'(vantrel-[0-9a-f]+)'/.exec(worker)[1];
    let kept = await keptAs(first);
    await atWait(page, 1);

    const next = first + 'ff';
    fs.writeFileSync(path.join(folder, 'sw.js'), worker.replace(first, next));
    const index = fs.readFileSync(path.join(folder, 'index.html'), 'utf8');
    fs.writeFileSync(path.join(folder, 'index.html'), index.replace('<head>', '<head>\n<meta name="build" content="next">'));
    // Newer by the server's clock, which counts whole seconds: the first
    // build may have been fetched in the same second.
    const later = Date.now() / 1000 + 10;
    for (const name of ['sw.js', 'index.html'])
        fs.utimesSync(path.join(folder, name), later, later);
    await page.reload();
    kept = kept && await keptAs(next);
    await page.reload();
    await atWait(page, 1);
    check(await page.evaluate(() => !!document.querySelector('meta[name="build"]')),
          'the new build\'s page is the one shown at the visit after it came');

    server.kill();
    await new Promise((resolve) => server.exitCode !== null ? resolve() : server.on('exit', resolve));
    if (!firefox)
        await page.setOfflineMode(true);
    if (kept) {
        await page.reload();
        if (await atWait(page, 1)) {
            await samePicture(page, 'wait-1', 'offline, the title page');
            await page.keyboard.press(' ');
            await atWait(page, 2);
            await samePicture(page, 'wait-2', 'offline, the end of the first scene');
        }
    }
    await page.close();
}

// --- the keys and the focus ---------------------------------------------------

// At a wait for a key: Tab moves the focus from the picture to the links and
// the Fullscreen button and back; a key pressed there, or the browser's own
// keys on the picture, are not the program's and are not prevented (the
// check that the program never got them comes after the next key it does).
async function focusLeaves(page) {
    const focused = () => page.evaluate(() => document.activeElement && (document.activeElement.id ||
                                                                       document.activeElement.tagName));
    await page.evaluate(() => {
        window.__prevented = [];
        window.addEventListener('keydown', (e) => window.__prevented.push([e.key, e.defaultPrevented]));
    });
    const order = [];
    for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']) {
        if (key === 'Shift+Tab') {
            await page.keyboard.down('Shift');
            await page.keyboard.press('Tab');
            await page.keyboard.up('Shift');
        } else {
            await page.keyboard.press(key);
        }
        order.push(await focused());
    }
    check(JSON.stringify(order) === JSON.stringify(['explore', 'fullscreen', 'explore', 'screen']),
          `Tab moves the focus to the link, the Fullscreen button and back (${order.join(', ')})`);
    await page.keyboard.press('F6');
    check(await focused() === 'explore', 'F6 moves the focus from the picture to the page');
    for (const key of ['x', ' ', 'Escape'])
        await page.keyboard.press(key);  // the page's keys now
    await page.focus('#screen');
    for (const key of ['Minus', 'Equal']) {  // zoomed out and back, if the browser does
        await page.keyboard.down('Control');
        await page.keyboard.press(key);
        await page.keyboard.up('Control');
    }
    await page.keyboard.press('F12');
    const prevented = await page.evaluate(() => window.__prevented.filter(([key, p]) => p && key !== 'F6'));
    check(prevented.length === 0, `Tab, the keys away from the picture, Ctrl+minus, Ctrl+plus and F12 are the browser's: ` +
          `none prevented (${JSON.stringify(prevented)})`);
    check(await page.evaluate(() => Module.canvas.waits === 1 && Module.canvas.waiting && !Module.canvas.events.length),
          'the program is still at the title page');
}

// The page's address follows explore mode's state as the keys move it, by
// replacing the address (the history does not grow): its explore= is what P
// writes natively after the same keys, and opening it shows the same picture.
// The keys end with a long swing to and fro, a new place at each picture as
// a drag makes them: a browser stops a page that replaces its address too
// often (chromium runs here without the switch that lifts that), and the
// address must still come to the last place. Copy link copies the address,
// or, where the browser will not, says what to copy.
async function exploreAddress(browser, port, errors) {
    const page = await watchedPage(browser);
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(`http://127.0.0.1:${port}/?explore`);
    const settled = (what, before) => until(page, what, (before) => {
        const s = window.Module && Module.canvas;
        return s && s.presented > before && s.events.length === 0 && s.waiting && s.drawn === s.presented;
    }, before);
    if (!(await settled('explore mode opens for its address', 0)))
        return void await page.close();
    const length = await page.evaluate(() => history.length);
    const pressed = [['2', '2'], ['ArrowLeft', 'Left'], ['PageDown', 'PgDn'], ['Tab', 'Tab'], [']', ']']];
    for (const [key] of pressed) {
        const before = await page.evaluate(() => Module.canvas.presented);
        await page.keyboard.press(key);
        await settled(`${key} shows its picture in explore mode`, before);
    }
    const swing = Array.from({ length: 241 }, (_, k) => k % 2 ? ['ArrowRight', 'Right'] : ['ArrowLeft', 'Left']);
    const began = Date.now();
    let swung = 0;
    for (const [key] of swing) {
        const before = await page.evaluate(() => Module.canvas.presented);
        await page.keyboard.press(key);
        const drawn = await page.waitForFunction((before) => {
            const s = Module.canvas;
            return s.presented > before && s.events.length === 0 && s.waiting && s.drawn === s.presented;
        }, { polling: 'raf', timeout: 10000 }, before).then(() => true, () => false);
        if (!drawn)
            break;
        swung++;
    }
    check(swung === swing.length, `a swing of ${swing.length} keys, each shown (${swung} in ${Date.now() - began} ms)`);
    pressed.push(...swing);
    const taken = spawnSync(args.vantrel, ['--headless', '--explore', '--keys',
                                           [...pressed.map(([, name], k) => `${k + 1}:${name}`), `${pressed.length + 1}:P`].join(',')],
                            { stdio: ['ignore', 'ignore', 'pipe'] });
    const said = /--explore=(\S+)/.exec(String(taken.stderr));
    check(said, `P writes the state natively (${String(taken.stderr).trim()})`);
    const want = said ? said[1] : '';
    await until(page, 'the address follows the state', (want) =>
        new URL(location.href).searchParams.get('explore') === want, want);
    const address = await page.evaluate(() => location.href);
    check(new URL(address).searchParams.get('explore') === want,
          `the address's explore= (${address}) is what P writes natively (${want})`);
    check(await page.evaluate(() => history.length) === length, 'the address is replaced, the history does not grow');
    const copied = async (what, refuse) => {
        if (refuse)
            await page.evaluate(() => { navigator.clipboard.writeText = () => Promise.reject(new Error('not allowed')); });
        await page.evaluate(() => { document.getElementById('copied').textContent = ''; });
        await page.click('#copy-link');
        await until(page, `Copy link, ${what}, says what it did`, () => document.getElementById('copied').textContent !== '');
        const got = await page.evaluate(() => ({ said: document.getElementById('copied').textContent, href: location.href }));
        check((got.said === 'The link is copied.' && !refuse) || got.said === `The browser would not copy it: the link is ${address}`,
              `Copy link, ${what}: "${got.said}"`);
        return got.said === 'The link is copied.';
    };
    if (!firefox)
        await browser.defaultBrowserContext().overridePermissions(`http://127.0.0.1:${port}`, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    if (await copied('allowed', false) && !firefox)
        check(await page.evaluate(() => navigator.clipboard.readText()) === address, 'the clipboard holds the address');
    await copied('refused by the browser', true);
    const here = await shown(page);
    const again = await watchedPage(browser);
    again.on('pageerror', (e) => errors.push(String(e)));
    await again.goto(address);
    await page.close();
    if (await until(again, 'the address opens where it was taken', () => {
        const s = window.Module && Module.canvas;
        return s && s.presented > 0 && s.waiting && s.drawn === s.presented;
    })) {
        const got = await shown(again);
        check(got.rgba === here.rgba && got.width === here.width, `opening ${address} shows the same picture`);
    }
    await again.close();
}

// Explore mode's state, taken natively at twenty places reached by random
// keys (P writes it), opened in the page as ?explore=STATE: the same picture
// as the native program opened at it.
async function exploreStates(browser, port, errors) {
    const keys = ['1', '2', '4', 'Left', 'Right', 'Up', 'Down', 'PgUp', 'PgDn', ']', '[', 'Tab', 'Enter', '.',
                  '>', 'B', 'R'];
    let seed = 22;
    const random = (n) => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return Math.floor(seed / 65536) % n;
    };
    for (let place = 0; place < 20; place++) {
        const script = [];
        const n = 1 + random(10);
        for (let k = 0; k < n; k++)
            script.push(`${k + 1}:${keys[random(keys.length)]}`);
        script.push(`${n + 1}:P`);
        const taken = spawnSync(args.vantrel, ['--headless', '--explore', '--keys', script.join(',')],
                                { stdio: ['ignore', 'ignore', 'pipe'] });
        const said = /--explore=(\S+)/.exec(String(taken.stderr));
        if (!check(taken.status === 0 && said, `explore mode's P writes the state (${String(taken.stderr).trim()})`))
            continue;
        const state = said[1];
        const dir = fs.mkdtempSync(path.join(args.out, 'state-'));
        const run = spawnSync(args.vantrel, ['--headless', '--explore=' + state, '--frames', dir, '--aspect', 'square'],
                              { stdio: ['ignore', 'ignore', 'pipe'] });
        const want = fs.readdirSync(dir).filter((f) => f.endsWith('.png')).sort().map((f) => readPng(path.join(dir, f))).filter((f) => f.width === 1280)
            .pop();
        const page = await watchedPage(browser);
        page.on('pageerror', (e) => errors.push(String(e)));
        await page.goto(`http://127.0.0.1:${port}/?explore=${encodeURIComponent(state)}`);
        if (await until(page, `?explore=${state} opens`, () => {
            const s = window.Module && Module.canvas;
            return s && s.presented > 0 && s.waiting && s.drawn === s.presented;
        })) {
            const got = await shown(page);
            got.rgba = Buffer.from(got.rgba, 'base64');
            const d = run.status === 0 && want ? differ(got, want) : -1;
            check(d === 0, `?explore=${state}: the canvas equals the native picture at --explore=${state}` +
                  (d > 0 ? ` (${d} bytes differ)` : ''));
        }
        await page.close();
    }
}

// --- the page's film ----------------------------------------------------------

// Record, pressed at the title page and again at the end of the first scene,
// downloads vantrel.gif. gifsicle reads it; composited frame by frame (by
// ffmpeg), each frame is a picture the run showed, in the order it showed
// them (the native program's, as --frames keeps them at 4:3), from the title
// page to the end of the first scene. The film's hundredths are cut from its
// own start, which fell in a wait here: which quick pictures merge is its
// own, and so the frames are matched with the pictures, not with the frames
// of the native film.
async function filmBegins(page) {
    await page.click('#record');
    await until(page, 'Record begins a film', () => document.getElementById('record').textContent === 'Stop' &&
                document.getElementById('record').getAttribute('aria-pressed') === 'true');
}

async function filmOfTheFirstScene(page) {
    const film = path.join(downloads, 'vantrel.gif');
    await page.click('#record');
    for (let i = 0; i < 500 && !fs.existsSync(film); i++)
        await new Promise((r) => setTimeout(r, 20));
    if (!check(fs.existsSync(film), 'Stop downloads the film as vantrel.gif'))
        return;
    check(await page.evaluate(() => document.getElementById('record').textContent === 'Record' &&
                              Module.canvas.waiting && Module.canvas.waits === 2),
          'the button says Record again, and the program still waits for its key');
    const info = spawnSync('gifsicle', ['--info', film], { encoding: 'utf8' });
    const delays = [...(info.stdout || '').matchAll(/delay ([\d.]+)s/g)].map((m) => Math.round(Number(m[1]) * 100));
    if (!check(info.status === 0 && /loop forever/.test(info.stdout) && /640x480/.test(info.stdout),
               `gifsicle reads the film: 640 × 480, ${delays.length} frames, looping`))
        return;
    const decoded = spawnSync('ffmpeg', ['-v', 'error', '-i', film, '-vsync', '0', '-f', 'rawvideo', '-pix_fmt', 'rgba',
                                         'pipe:1'], { maxBuffer: 1 << 30 });
    const size = 640 * 480 * 4, n = decoded.stdout ? decoded.stdout.length / size : 0;
    if (!check(decoded.status === 0 && n === delays.length, `ffmpeg plays its ${n} frames`))
        return;
    const dir = fs.mkdtempSync(path.join(args.out, 'native-frames-'));
    const run = spawnSync('/bin/sh', ['-c', 'exec "$0" --headless --frames "$1" </dev/null >/dev/null',
                                      args.vantrel, dir], { encoding: 'utf8' });
    if (!check(run.status === 0, `the native pictures are kept (${run.stderr.trim()})`))
        return;
    const pictures = fs.readdirSync(dir).filter((f) => f.endsWith('.png')).sort();
    let at = 0, want = readPng(path.join(dir, pictures[0])).rgba, lost = -1;
    for (let i = 0; i < n && lost < 0; i++) {
        const frame = decoded.stdout.subarray(i * size, (i + 1) * size);
        while (!frame.equals(want) && at + 1 < pictures.length)
            want = readPng(path.join(dir, pictures[++at])).rgba;
        if (!frame.equals(want))
            lost = i;
    }
    check(lost < 0, `each frame is a picture of the run, in order` + (lost >= 0 ? ` (not frame ${lost})` : '') +
          `, the first the title page's, the last the ${at + 1}th picture`);
    const last = readPng(path.join(args.native, 'wait-2-4x3', 'vantrel-001.png'));
    check(last.rgba.equals(decoded.stdout.subarray((n - 1) * size)), 'the last is the end of the first scene');
    // The scene's 180 refreshes at the PC's 70.086 a second, in frames a
    // browser keeps (a picture the same as the one before lasts on); the
    // last picture stays a second more than it did.
    const scene = delays.slice(1, n - 1).reduce((a, b) => a + b, 0);
    check(delays.slice(1, n - 1).every((d) => d >= 2) && Math.abs(scene - 18000 / 70.086) <= 4 &&
          delays[n - 1] >= 100, `its frames last the run's time: the scene ${scene} hundredths, the last ` +
          `${delays[n - 1]}`);
}

// --- the page's size --------------------------------------------------------

// Everything the page loads, its service worker and manifest among it, and
// apart from that its icons.
let packed = 0, icons = 0;
for (const name of fs.readdirSync(args.page)) {
    const size = zlib.gzipSync(fs.readFileSync(path.join(args.page, name)), { level: 9 }).length;
    if (/^icon-.*\.png$/.test(name))
        icons += size;
    else
        packed += size;
}
check(packed <= 150000, `the whole page is ${packed} bytes with gzip, at most 150000`);
check(icons <= 10000, `its icons are ${icons} bytes with gzip, at most 10000`);

// --- the server and the browser ------------------------------------------

// A folder (the page's) served on a port of its own, as ./run-web serves
// it: compressed, as a web host does.
const serve_py = new URL('../../scripts/serve.py', import.meta.url).pathname;
async function serve(folder = args.page) {
    const server = spawn('python3', ['-u', serve_py, folder, '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    const port = await new Promise((resolve, reject) => {
        let text = '';
        server.stdout.on('data', (d) => {
            text += d;
            const m = /127\.0\.0\.1:(\d+)\//.exec(text);
            if (m)
                resolve(Number(m[1]));
        });
        server.on('exit', (status) => reject(new Error(`the server ended with ${status}`)));
    });
    return { server, port };
}
const { server, port } = await serve();
const downloads = fs.mkdtempSync(path.join(args.out, 'downloads-'));

// Firefox is driven through WebDriver BiDi, which has no touches in its
// headless mode and no say over downloads: there the show and explore mode
// are played by keys, the mouse and the wheel, and the fingers, the phone
// and Print Screen's file are chromium's part.
const firefox = args.browser === 'firefox';
let browser;
try {
    browser = await puppeteer.launch(firefox ? {
        browser: 'firefox', executablePath: args.executable, headless: true,
        defaultViewport: { width: 1024, height: 768 },
    } : {
        executablePath: args.executable,
        headless: true,
        args: [...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []), '--window-size=1024,768'],
        ignoreDefaultArgs: ['--disable-ipc-flooding-protection'],  // a page's limits as a person's browser has them
        defaultViewport: { width: 1024, height: 768 },
    });
} catch (e) {
    console.log(`SKIP: ${args.browser} does not start: ${e.message}`);
    server.kill();
    process.exit(77);
}
let status = 1;
try {
    const page = await watchedPage(browser);
    if (!firefox) {
        const session = await page.createCDPSession();
        await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    }

    const lines = [], errors = [];
    page.on('console', (m) => {
        lines.push(m.text());
        if (m.type() === 'error')
            errors.push(m.text());
    });
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
    page.on('response', (r) => {
        if (r.status() >= 400)
            errors.push(`${r.status()} for ${r.url()}`);
    });
    // When each key and tap went down, by the page's clock.
    await page.evaluateOnNewDocument(() => {
        window.__pressed = [];
        const note = (e) => window.__pressed.push([e.key || e.type, performance.now()]);
        document.addEventListener('keydown', note, true);
        document.addEventListener('pointerdown', note, true);
    });
    await page.goto(`http://127.0.0.1:${port}/`);
    const presents = JSON.parse(fs.readFileSync(path.join(args.native, 'presents.json'), 'utf8'));
    // Pictures handed over from the key before the n-th wait to its start:
    // no refresh of the program is lost on the way.
    const countSince = async (what, n) => {
        const got = await page.evaluate((n) => {
            const s = Module.canvas;
            const at = n <= s.presentedAtWait.length ? s.presentedAtWait[n - 1] : s.presented;
            return at - (n > 1 ? s.presentedAtKey[n - 2] : 0);
        }, n);
        check(got === presents[n - 1], `${what}: ${got} pictures on the way to it, natively ${presents[n - 1]}`);
    };

    // 1: the title page, in text mode. Fullscreen by the button, back by Alt+Enter.
    if (!(await atWait(page, 1)))
        throw new Error('the page never waited for a key');
    await samePicture(page, 'wait-1', 'the title page');
    await said(page, 'at the title page', /^The title page/);
    await countSince('the title page', 1);
    await screenshot(page, 'wait-1');
    await page.click('#fullscreen');
    if (await until(page, 'fullscreen by the button', () => document.fullscreenElement?.id === 'stage')) {
        await until(page, 'the picture fills the screen at 4:3', () => {
            const r = document.getElementById('screen').getBoundingClientRect();
            return Math.abs(r.width / r.height - 4 / 3) < 0.01 &&
                   (Math.abs(r.width - window.innerWidth) < 1 || Math.abs(r.height - window.innerHeight) < 1);
        });
        await screenshot(page, 'fullscreen');
    }
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await until(page, 'Alt+Enter leaves fullscreen', () => !document.fullscreenElement);
    await until(page, 'the picture at 4:3 in the page again', () => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return Math.abs(r.width / r.height - 4 / 3) < 0.01 && r.width < window.innerWidth + 1;
    });
    check(await page.evaluate(() => Module.canvas.waits === 1 && Module.canvas.waiting),
          'Alt+Enter does not reach the program');
    await steady(page, 'the title page');
    await focusLeaves(page);
    if (!firefox)
        await filmBegins(page);  // downloads are chromium's
    await page.keyboard.press(' ');

    // 2: the spiralling pyramid's end. Print Screen, then a click goes on.
    await atWait(page, 2);
    const sent = await page.evaluate(() => Module.canvas.keys);
    check(JSON.stringify(sent) === '[" "]', `of the keys pressed away from the picture none reached the program ` +
          `(it had ${JSON.stringify(sent)})`);
    await samePicture(page, 'wait-2', 'the end of the first scene');
    await said(page, 'at the end of the first scene', /^Scene 1 of 4: a wireframe pyramid .*It has ended/);
    await countSince('the first scene', 2);
    await screenshot(page, 'wait-2');
    if (!firefox)
        await filmOfTheFirstScene(page);
    if (!firefox)
        await page.keyboard.press('PrintScreen');  // a key that WebDriver BiDi cannot press
    const shot = path.join(downloads, 'vantrel-001.png');
    for (let i = 0; i < 500 && !firefox && !fs.existsSync(shot); i++)
        await new Promise((r) => setTimeout(r, 20));
    if (!firefox && check(fs.existsSync(shot), 'Print Screen downloads vantrel-001.png')) {
        const png = readPng(shot), want = readPng(path.join(args.native, 'wait-2-4x3', 'vantrel-001.png'));
        check(differ(png, want) === 0,
              `it is the native program's Print Screen picture, ${png.width} × ${png.height} (4:3)`);
    }
    check(await page.evaluate(() => Module.canvas.waits === 2 && Module.canvas.waiting),
          'Print Screen does not reach the program');
    await steady(page, 'the first scene');
    const box = await (await page.$('#screen')).boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);  // a tap: on the phone below

    // 3: the circling pyramid, frozen by Pause a second in: nothing moves
    // for a second, and the key that ends the pause is the PC's, not the
    // program's (the scene goes on to its end).
    await until(page, 'the second scene runs a second', () =>
        Module.canvas.presented - Module.canvas.presentedAtKey[1] >= 70);
    await page.keyboard.press('Pause');
    await page.evaluate(() => { window.__still = { p: Module.canvas.presented, t: performance.now() }; });
    await until(page, 'Pause: no new picture for a second', () => {
        const s = window.__still;
        if (Module.canvas.presented !== s.p) {
            s.p = Module.canvas.presented;  // one may have been on its way
            s.t = performance.now();
        }
        return performance.now() - s.t >= 1000;
    }, undefined, 10);
    const frozen = await shown(page);
    await screenshot(page, 'paused');
    check(frozen.rgba === (await shown(page)).rgba, 'Pause: the picture stands still');
    await page.keyboard.press('q');
    await atWait(page, 3);
    await samePicture(page, 'wait-3', 'the end of the second scene');
    await countSince('the second scene', 3);
    await screenshot(page, 'wait-3');
    await steady(page, 'the second scene');
    await page.keyboard.press('Enter');

    // 4: the sphere; a click goes on.
    await atWait(page, 4);
    await samePicture(page, 'wait-4', 'the end of the sphere');
    await countSince('the sphere', 4);
    await screenshot(page, 'wait-4');
    await page.mouse.click(box.x + 10, box.y + 10);

    // 5: the lattice; a letter goes on.
    await atWait(page, 5);
    await samePicture(page, 'wait-5', 'the end of the lattice');
    await countSince('the lattice', 5);
    await screenshot(page, 'wait-5');
    await page.keyboard.press('x');

    // 6: the farewell stays on the canvas when the program has ended.
    await until(page, 'the program ends, the farewell on the canvas', () => Module.canvas.ended &&
                Module.canvas.drawn === Module.canvas.presented && !document.getElementById('over').hidden);
    await samePicture(page, 'end', 'the farewell');
    await said(page, 'at the farewell', /^The farewell/);
    await countSince('the farewell', 6);
    await screenshot(page, 'end');
    await steady(page, 'the farewell');

    // What the page makes of keys, read from its queue now that no program
    // takes them: names as the key table knows them, and the modifiers.
    await page.evaluate(() => { Module.canvas.events.length = 0; });
    const presses = [
        [['Shift', 'KeyA'], [1, 'a', 1]], [['Alt', 'KeyC'], [1, 'c', 4]], [['Shift', 'Digit1'], [1, '!', 1]],
        [['ArrowUp'], [1, 'ArrowUp', 0]], [['F4'], [1, 'F4', 0]], [['Escape'], [1, 'Escape', 0]],
        [['NumpadEnter'], [1, 'NumpadEnter', 0]], [[' '], [1, ' ', 0]], [['Pause'], [2, '', 0]],
    ].filter(([keys]) => !firefox || keys[0] !== 'NumpadEnter');
    for (const [keys] of presses) {
        for (const k of keys)
            await page.keyboard.down(k);
        for (const k of keys.reverse())
            await page.keyboard.up(k);
    }
    const queued = await page.evaluate(() => Module.canvas.events.map((e) => [e[0], e[1], e[2] & 7]));
    check(JSON.stringify(queued) === JSON.stringify(presses.map((p) => p[1])),
          `the page names keys as the key table does: ${JSON.stringify(queued)}`);
    await steady(page, 'after the keys');

    // How long the scenes lasted, from the key that began each to its wait,
    // less the pause (from Pause to the key that ended it).
    const t = await page.evaluate(() => ({
        pressed: window.__pressed, waits: Module.canvas.waitTimes, keys: Module.canvas.keyTimes,
        presents: Module.canvas.presentTimes,
    }));
    // A browser held up for longer than the program's clock lets it catch up
    // (a tenth of a second) loses that time, as the native run does: on a
    // loaded machine such a stall is the machine's, not the program's pace.
    const period = 1000 / 70.086;
    const stalled = (from, to, paused) => {
        let lost = 0;
        for (let i = 1; i < t.presents.length; ++i) {
            const [a, b] = [t.presents[i - 1], t.presents[i]];
            const inPause = paused && a < paused[1] && b > paused[0];
            if (a >= from && b <= to && b - a > 100 && !inPause)
                lost += b - a - period;
        }
        return lost;
    };
    const scenes = [['show_0', 180], ['show_1', 361], ['show_2', 198135 / 471], ['show_3', 90]];
    scenes.forEach(([name, refreshes], k) => {
        const from = t.keys[k], to = t.waits[k + 1];
        const within = t.pressed.filter(([, time]) => time > from && time < to);
        const paused = within.findIndex(([key]) => key === 'Pause');
        const pause = paused >= 0 ? within[paused + 1][1] - within[paused][1] : 0;
        const pausedAt = paused >= 0 ? [within[paused][1], within[paused + 1][1]] : null;
        // From the key to the wait: the scene's refreshes, the part of one
        // that was left when the key came, and the wait's own first refresh.
        const want = (refreshes + 0.5) / 70.086;
        const got = (to - from - pause) / 1000;
        const lost = stalled(from, to, pausedAt) / 1000;
        check(got / want >= 0.98 && (got - lost) / want <= 1.02,
              `${name} lasts ${got.toFixed(3)} s, on the PC ${want.toFixed(3)} s` +
              (pause ? `, less a pause of ${(pause / 1000).toFixed(3)} s` : '') +
              (lost ? `, of which the browser stood still ${lost.toFixed(3)} s` : ''));
    });

    await explore(browser, port, errors);
    if (!firefox)
        await phone(browser, port, errors);
    if (!firefox)
        await upright(browser, port, errors);
    await offline(browser, errors);
    await exploreAddress(browser, port, errors);
    await exploreStates(browser, port, errors);

    const title = ['The Vantrel show', 'coded by Velkaris', 'e-mail : velkaris@example.org'];
    check(title.every((l) => lines.includes(l)) && lines.includes('Thanks'),
          'the title and the farewell are lines on the console');
    check(errors.length === 0, `no error on the console or in a request${errors.length ? ': ' + errors.join('; ') : ''}`);
    status = failures ? 1 : 0;
} catch (e) {
    check(false, e.stack || e);
} finally {
    await browser.close();
    server.kill();
}
console.log(failures ? `${failures} checks failed` : 'all checks passed');
process.exit(status);

// --- explore mode on a phone held upright ----------------------------------------
// (Declared here, at the end, and run above with the phone's tests.)

// The last picture of explore mode upright natively (640 × 700: the page
// above the panel) after the keys of `script`.
function nativeUpright(script) {
    const dir = fs.mkdtempSync(path.join(args.out, 'upright-'));
    const run = spawnSync(args.vantrel, ['--headless', '--explore', '--upright', '--keys', script, '--frames', dir,
                                         '--aspect', 'square'], { stdio: ['ignore', 'ignore', 'pipe'] });
    if (run.status !== 0)
        throw new Error(`native explore mode upright ended with ${run.status}: ${run.stderr}`);
    const frames = fs.readdirSync(dir).filter((f) => f.endsWith('.png'))
        .sort((x, y) => x.length - y.length || (x < y ? -1 : 1)).map((f) => readPng(path.join(dir, f)));
    return frames.filter((f) => f.width === 640 && f.height === 700).pop();
}

// At 390 × 844 (touch) the panel is below the page, its characters (a
// fortieth of the canvas's CSS width, 14 of its 700 rows) at least 7 × 11 CSS
// px, the picture and the key bar on the screen whole; the canvas is the
// native upright picture after the bar's keys. Turned on its side the page
// and the panel are side by side again, 8:3, as the native program draws
// them; turned back, upright again.
async function upright(browser, port, errors) {
    const page = await watchedPage(browser);
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await page.setViewport({ width: 390, height: 844, hasTouch: true, isMobile: true });
    await page.goto(`http://127.0.0.1:${port}/?explore`);
    const settled = (what, before) => until(page, what, (before) => {
        const s = window.Module && Module.canvas;
        return s && s.presented > before && s.events.length === 0 && s.waiting && s.drawn === s.presented;
    }, before);
    const presented = () => page.evaluate(() => Module.canvas.presented);
    await settled('explore mode opens upright', 0);
    const looks = () => page.evaluate(() => {
        const r = Module.canvas.screen.getBoundingClientRect(), b = document.getElementById('keybar').getBoundingClientRect();
        return { width: r.width, height: r.height, top: r.top, bottom: r.bottom, left: r.left, right: r.right,
                 bar: b.bottom, pixels: [Module.canvas.width, Module.canvas.height], screen: [innerWidth, innerHeight] };
    });
    const up = await looks();
    const cell = { width: up.width / 40, height: up.height * 14 / 700 };
    check(up.pixels[0] === 640 && up.pixels[1] === 700 && Math.abs(up.width / up.height - 2 / 3) < 0.01,
          `upright: the page above the panel, 640 × 700 at 2:3 (${JSON.stringify(up)})`);
    check(cell.width >= 7 && cell.height >= 11,
          `upright: the panel's characters are ${cell.width.toFixed(2)} × ${cell.height.toFixed(2)} CSS px, at least 7 × 11`);
    check(up.top >= 0 && up.left >= 0 && up.right <= up.screen[0] && up.bottom <= up.bar && up.bar <= up.screen[1],
          'upright: the picture and the key bar are on the screen whole');
    await screenshot(page, 'upright');

    const steps = [];
    const tap = async (label, step) => {
        const before = await presented();
        await tapBar(page, label);
        await settled(`upright, the bar's ${label}`, before);
        steps.push(step);
    };
    const same = async (what, want) => {
        const got = await shownPicture(page);
        const d = differ(got, want);
        check(d === 0, `${what}: the canvas equals the native picture after "${steps.join(' ')}", ${got.width} × ` +
              `${got.height}` + (d > 0 ? ` (${d} bytes differ)` : d < 0 ? ' (another size)' : ''));
    };
    for (const [label, step] of [['3', '3'], ['Tab', 'Tab'], ['→', 'Right'], ['[', '[']])
        await tap(label, step);
    await same('upright', nativeUpright(steps.map((k) => '0:' + k).join(',')));
    await screenshot(page, 'upright-stepped');

    // On its side, and back.
    let before = await presented();
    await page.setViewport({ width: 844, height: 390, hasTouch: true, isMobile: true });
    await settled('turned on its side, the panel beside the page', before);
    const side = await looks();
    check(side.pixels[0] === 1280 && Math.abs(side.width / side.height - 8 / 3) < 0.01,
          `on its side: 8:3 again (${JSON.stringify(side)})`);
    await same('on its side', nativeExplore(steps.map((k) => '0:' + k).join(',')));
    await screenshot(page, 'upright-turned');
    before = await presented();
    await page.setViewport({ width: 390, height: 844, hasTouch: true, isMobile: true });
    await settled('turned upright again', before);
    await same('upright again', nativeUpright(steps.map((k) => '0:' + k).join(',')));
    await page.close();
}
