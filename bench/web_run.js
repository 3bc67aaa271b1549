// Runs the browser build under Node.js as `node vantrel-node.js ARGS...`
// does, and writes to the file named by $RUN_TIME_FILE how long the run
// itself took in milliseconds: from the start of the program to its exit,
// without Node.js's own start-up and the loading of the wasm.
//   node --no-experimental-fetch bench/web_run.js build/web/vantrel-node.js --headless
const fs = require('fs'), vm = require('vm'), path = require('path');
const file = path.resolve(process.argv[2]);
// The program closes the standard streams at its exit: the time goes to a file.
const out = fs.openSync(process.env.RUN_TIME_FILE, 'a');
let start = 0n;
process.on('exit', () => fs.writeSync(out, `${Number(process.hrtime.bigint() - start) / 1e6}\n`));
globalThis.require = require;
globalThis.__dirname = path.dirname(file);
globalThis.Module = {
    arguments: process.argv.slice(3),
    preRun: [() => { start = process.hrtime.bigint(); }],
};
vm.runInThisContext(fs.readFileSync(file, 'utf8'), { filename: file });
