// The page's files served on 127.0.0.1 at a port the system gives, for the
// benchmarks that load the page in a browser.
import { spawn } from 'node:child_process';

// The server, and the port it serves `folder` at once it does.
export async function serveFolder(folder) {
    const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '0'],
                         { cwd: folder, stdio: ['ignore', 'pipe', 'pipe'] });
    const port = await new Promise((resolve) => {
        let text = '';
        server.stdout.on('data', (d) => {
            text += d;
            const m = /port (\d+)/.exec(text);
            if (m)
                resolve(Number(m[1]));
        });
    });
    return { server, port };
}
