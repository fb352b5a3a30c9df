// xterm.js with its image addon (sixel on) in headless Chromium, with a
// command on a pseudo-terminal bridged to the page: what the command writes
// goes to the terminal, what the terminal sends (keys, replies) to the
// command. The test drives it by lines on standard input, each answered by a
// line on standard output:
//   key NAME     presses a key (Enter, Escape, Space, Control+c)  -> ok
//   shot FILE    the terminal's screen as a PNG                   -> ok
//   text FILE    the buffer, its rows one a line without trailing
//                blanks, after a header                           -> ok
//   cell         the text cell's size in CSS pixels               -> ok WIDTH HEIGHT
//   quit         ends the page and the command
// The first line it writes is "ready" once the page shows the terminal.
//
// node terminal.mjs BROWSER FONT_PX BACKGROUND FOREGROUND ROWS COLUMNS COMMAND
// runs COMMAND with sh in the current directory.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const [browserPath, fontPx, background, foreground, rows, columns, command] =
  process.argv.slice(2);

const browser = await chromium.launch({
  executablePath: browserPath,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--font-render-hinting=none'],
});
const page = await browser.newPage({ viewport: { width: 1400, height: 900 }, deviceScaleFactor: 1 });
await page.setContent('<!DOCTYPE html><html><body style="margin:0;background:#808080">' +
                      '<div id="terminal" style="position:absolute;left:0;top:0"></div></body></html>');
await page.addStyleTag({ path: require.resolve('@xterm/xterm/css/xterm.css') });
// No scrollbar over the cells once there is scrollback.
await page.addStyleTag({ content: '.xterm-scrollable-element > .scrollbar { display: none !important; }' });
await page.addScriptTag({ path: require.resolve('@xterm/xterm/lib/xterm.js') });
await page.addScriptTag({ path: require.resolve('@xterm/addon-image/lib/addon-image.js') });

// The pseudo-terminal: script(1) runs the command on one of its own, in the
// terminal's size.
const child = spawn('script', ['-qfec', `stty rows ${rows} cols ${columns}; exec sh -c '${command}'`,
                               '/dev/null'],
                    { stdio: ['pipe', 'pipe', 'inherit'] });
child.stdin.on('error', () => {});
await page.exposeFunction('toCommand', (data) => {
  if (!child.stdin.destroyed) child.stdin.write(Buffer.from(data, 'binary'));
});

await page.evaluate(({ fontPx, background, foreground, rows, columns }) => {
  const term = new Terminal({
    fontSize: Number(fontPx),
    fontFamily: 'DejaVu Sans Mono',
    rows: Number(rows),
    cols: Number(columns),
    scrollback: 1000,
    allowProposedApi: true,
    theme: { background, foreground, cursor: foreground },
  });
  term.loadAddon(new ImageAddon.ImageAddon({ sixelSupport: true }));
  term.open(document.getElementById('terminal'));
  term.onData((data) => window.toCommand(unescape(encodeURIComponent(data))));
  term.onBinary((data) => window.toCommand(data));
  term.focus();
  window.term = term;
  // Bytes as base64, written in the order they came.
  window.feed = (base64) => new Promise((resolve) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    term.write(bytes, resolve);
  });
}, { fontPx, background, foreground, rows, columns });

// The command's output, one write after the other.
let written = Promise.resolve();
child.stdout.on('data', (chunk) => {
  const base64 = chunk.toString('base64');
  written = written.then(() => page.evaluate((b) => window.feed(b), base64)).catch(() => {});
});

async function screenBox() {
  return page.evaluate(() => {
    const r = document.querySelector('.xterm-screen').getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
}

async function run(line) {
  const space = line.indexOf(' ');
  const verb = space < 0 ? line : line.slice(0, space);
  const argument = space < 0 ? '' : line.slice(space + 1);
  if (verb === 'key') {
    await page.keyboard.press(argument);
    return 'ok';
  }
  if (verb === 'shot') {
    await written;
    const box = await screenBox();
    await page.screenshot({ path: argument, clip: box, animations: 'disabled', caret: 'initial' });
    return 'ok';
  }
  if (verb === 'text') {
    await written;
    const lines = await page.evaluate(() => {
      const b = window.term.buffer.active;
      const out = [`${b.baseY} ${b.cursorY} ${b.cursorX} ${b.length}`];
      for (let i = 0; i < b.length; ++i) {
        out.push(b.getLine(i).translateToString(true).replace(/ +$/, ''));
      }
      return out;
    });
    writeFileSync(argument, lines.join('\n') + '\n');
    return 'ok';
  }
  if (verb === 'cell') {
    const box = await screenBox();
    return `ok ${box.width / Number(columns)} ${box.height / Number(rows)}`;
  }
  return `unknown ${verb}`;
}

async function quit() {
  child.kill('SIGKILL');
  await browser.close().catch(() => {});
  process.exit(0);
}

process.stdout.write('ready\n');
const input = createInterface({ input: process.stdin });
for await (const line of input) {
  if (line === 'quit') break;
  process.stdout.write((await run(line).catch((e) => `error ${e.message.split('\n')[0]}`)) + '\n');
}
await quit();
