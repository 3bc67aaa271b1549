// The page from navigation to the title page drawn, in Debian's chromium
// (headless) with the files on 127.0.0.1: cold (a fresh browser profile:
// nothing cached, no service worker) and warm (the same profile again: the
// service worker's kept files). The time is the page's own clock from the
// navigation's start to the animation frame that drew the title page's
// picture while the program waits for a key.
//
//   node bench/web_load_bench.mjs [PAGE_DIR [NPM_PACKAGES_DIR [ROUNDS]]]
//   (default: build/web/page, build/web-test as the page's test installs it, 15)
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

import { serveFolder } from './web_serve.mjs';

const [pageDir = 'build/web/page', modules = 'build/web-test', roundsArg] = process.argv.slice(2);
const rounds = Number(roundsArg || 15);
const require = createRequire(path.join(path.resolve(modules), 'package.json'));
const puppeteer = require('puppeteer-core');
const watch = fs.readFileSync(new URL('../tests/web/watch.js', import.meta.url), 'utf8');

const summary = (v) => {
    const s = [...v].sort((a, b) => a - b);
    return `median ${s[(s.length - 1) >> 1].toFixed(0)} ms (min ${s[0].toFixed(0)}, max ${s[s.length - 1].toFixed(0)}) of ${s.length}`;
};

const { server, port } = await serveFolder(pageDir);
// A browser of its own for each round: a profile of its own, made empty.
const launch = () => puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true,
    args: [...(process.getuid() === 0 ? ['--no-sandbox'] : []), '--window-size=1024,768'],
    defaultViewport: { width: 1024, height: 768 },
});

// One load of the page in `browser`: milliseconds from navigation to the
// title page drawn.
async function load(browser) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(watch);
    // The title page is drawn when the program's first wait for a key has
    // begun and the picture it had handed over is on the canvas (before the
    // cursor's next blink hands another).
    await page.evaluateOnNewDocument(() => {
        const count = globalThis.vantrelWatch;
        globalThis.vantrelWatch = (state, what, ...rest) => {
            count(state, what, ...rest);
            if (window.__title !== undefined || state.waits !== 1)
                return;
            if (what === 'waiting' && state.drawn === state.presented)
                window.__title = state.drawnAt;
            else if (what === 'drawn' && state.drawn >= state.presentedAtWait[0])
                window.__title = state.drawnAt;
        };
    });
    await page.goto(`http://127.0.0.1:${port}/`);
    await page.waitForFunction(() => window.__title !== undefined, { polling: 20, timeout: 30000 });
    const ms = await page.evaluate(() => window.__title);
    // The service worker has its files before the next, warm, load.
    await page.waitForFunction(async () => {
        const names = await caches.keys();
        return !!navigator.serviceWorker.controller && names.length === 1 &&
               (await (await caches.open(names[0])).keys()).length >= 5;
    }, { polling: 50, timeout: 30000 });
    await page.close();
    return ms;
}

const cold = [], warm = [];
try {
    for (let i = 0; i < rounds; i++) {
        const browser = await launch();
        try {
            cold.push(await load(browser));
            warm.push(await load(browser));
        } finally {
            await browser.close();
        }
    }
    console.log(`navigation to the title page drawn, cold: ${summary(cold)}`);
    console.log(`navigation to the title page drawn, warm: ${summary(warm)}`);
} finally {
    server.kill();
}
