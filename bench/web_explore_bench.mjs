// Explore mode in the page, in Debian's chromium (headless): how soon a key,
// a drag step and a wheel step are drawn on the canvas (from the page's
// event to the animation frame that draws the picture), for a pyramid and
// for the sphere's 198,135 points; and the CPU share of the whole browser,
// every process of it, while nothing moves.
//
//   node bench/web_explore_bench.mjs [PAGE_DIR [NPM_PACKAGES_DIR [ROUNDS]]]
//   (default: build/web/page, build/web-test as the page's test installs it, 20)
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

import { serveFolder } from './web_serve.mjs';

const [pageDir = 'build/web/page', modules = 'build/web-test', roundsArg] = process.argv.slice(2);
const rounds = Number(roundsArg || 20);
const require = createRequire(path.join(path.resolve(modules), 'package.json'));
const puppeteer = require('puppeteer-core');

const summary = (v) => {
    const s = [...v].sort((a, b) => a - b);
    return `median ${s[(s.length - 1) >> 1].toFixed(2)} (min ${s[0].toFixed(2)}, max ${s[s.length - 1].toFixed(2)}) of ${s.length}`;
};

// CPU seconds of a process and all its descendants, from /proc.
const tick = 100;  // USER_HZ on Linux
function cpu(pid) {
    let total = 0;
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    total += (Number(f[11]) + Number(f[12])) / tick;
    for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        let children = '';
        try {
            children = fs.readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8');
        } catch {}
        for (const child of children.split(' ').filter(Boolean))
            try { total += cpu(Number(child)); } catch {}
    }
    return total;
}

const { server, port } = await serveFolder(pageDir);
const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true,
    args: [...(process.getuid() === 0 ? ['--no-sandbox'] : []), '--window-size=1024,768'],
    defaultViewport: { width: 1024, height: 768 },
});
try {
    const page = await browser.newPage();
    // The counts of pictures and waits, which the served page does not keep.
    await page.evaluateOnNewDocument(fs.readFileSync(new URL('../tests/web/watch.js', import.meta.url), 'utf8'));
    await page.evaluateOnNewDocument(() => {
        const note = () => { window.__input = performance.now(); };
        for (const kind of ['keydown', 'pointermove', 'wheel'])
            document.addEventListener(kind, note, true);
    });
    await page.goto(`http://127.0.0.1:${port}/?explore`);
    const settled = (before) => page.waitForFunction((before) => {
        const s = window.Module && Module.canvas;
        return s && s.presented > before && s.events.length === 0 && s.waiting && s.drawn === s.presented;
    }, { polling: 'raf', timeout: 30000 }, before);
    const presented = () => page.evaluate(() => Module.canvas.presented);
    await settled(0);
    const box = await page.evaluate(() => {
        const r = Module.canvas.screen.getBoundingClientRect();
        return { x: r.left + r.width / 4, y: r.top + r.height / 2 };
    });

    // From the event to the picture handed over, and to the frame that drew it.
    const latency = async (act) => {
        const before = await presented();
        await act();
        await settled(before);
        return page.evaluate(() => [Module.canvas.presentedAt - window.__input, Module.canvas.drawnAt - window.__input]);
    };
    const measure = async (what, act) => {
        const handed = [], drawn = [];
        for (let i = 0; i < rounds; i++) {
            const [h, d] = await latency(() => act(i));
            handed.push(h);
            drawn.push(d);
        }
        console.log(`${what}, ms to the picture handed over: ${summary(handed)}; drawn: ${summary(drawn)}`);
    };
    const key = (k) => () => page.keyboard.press(k);
    for (const [object, name] of [['1', 'pyramid'], ['3', 'sphere']]) {
        await latency(key(object));
        await measure(`${name}: a key (Right)`, key('ArrowRight'));
        await page.mouse.move(box.x, box.y);
        await page.mouse.down();
        await page.mouse.move(box.x + 8, box.y);  // past the click's slack
        await measure(`${name}: a drag step of 4 pixels`, (i) => page.mouse.move(box.x + 8 + 4 * (i + 1), box.y));
        await page.mouse.up();
        await measure(`${name}: a wheel step`, (i) => page.mouse.wheel({ deltaY: i % 2 ? 100 : -100 }));
    }

    // Idle: the sphere on the screen, nothing moving; then the same browser
    // with an empty page, what it costs of itself.
    const seconds = 10;
    const pid = browser.process().pid;
    const idle = async (what) => {
        const shares = [], own = [];
        for (let i = 0; i < 5; i++) {
            const from = cpu(pid), t = performance.now(), task = (await page.metrics()).TaskDuration;
            await new Promise((r) => setTimeout(r, seconds * 1000));
            const elapsed = (performance.now() - t) / 1000;
            shares.push((cpu(pid) - from) / elapsed * 100);
            own.push(((await page.metrics()).TaskDuration - task) / elapsed * 100);
        }
        console.log(`idle, ${what}: % of a core, the whole browser ${summary(shares)}; ` +
                    `the page's main thread ${summary(own)} (${seconds} s each)`);
    };
    await idle('explore mode');
    await page.goto('about:blank');
    await idle('an empty page');
} finally {
    await browser.close();
    server.kill();
}
