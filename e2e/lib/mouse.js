// A real mouse on the virtual display (xdotool), for what WebDriver cannot do: clicks that reach
// the web view through the window system (double clicks that select a word, right clicks that
// open the page's own context menu), and files dragged onto the window from a second program.
// Coordinates are the display's, so the program's window must sit at 0, 0.
import { execFileSync, spawn } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { waitFor } from './app.js';

function xdotool(...args) {
  return execFileSync('xdotool', args.map(String)).toString();
}

/**
 * A click of `button` (1 left, 3 right), `count` times, on an element's middle or at an
 * `offset` from its top-left corner.
 */
export async function mouseClick(driver, element, { button = 1, count = 1, offset = null } = {}) {
  const [x, y] = await driver.executeScript(
    `const r = arguments[0].getBoundingClientRect();
     const o = arguments[1];
     return o ? [r.left + o[0], r.top + o[1]] : [r.left + r.width / 2, r.top + r.height / 2];`,
    element,
    offset,
  );
  xdotool('mousemove', Math.round(x), Math.round(y));
  xdotool('click', '--repeat', count, '--delay', 80, button);
}

export const rightClick = (driver, element, offset = null) =>
  mouseClick(driver, element, { button: 3, offset });

/** Builds the drag source of e2e/drag into `directory` and answers the executable's path. */
function buildDragSource(directory) {
  const source = new URL('../drag/drag-source.c', import.meta.url).pathname;
  const output = `${directory}/drag-source`;
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0'])
    .toString()
    .trim()
    .split(/\s+/);
  execFileSync('gcc', ['-O1', '-o', output, source, ...flags]);
  return output;
}

/** The file:// URI of a path given as bytes: every byte outside the plain ones escaped. */
function fileUri(bytes) {
  const plain = /[A-Za-z0-9/._~-]/;
  let uri = 'file://';
  for (const byte of bytes) {
    const character = String.fromCharCode(byte);
    uri +=
      byte < 0x80 && plain.test(character)
        ? character
        : `%${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  }
  return uri;
}

/**
 * A second program offering files as a drag source, and a mouse that drags from it. The program's
 * window must leave room for the source at the screen's top right (x 1100 to 1220, y 20 to 100).
 * A file given as a Buffer is the path's bytes (a name that is not UTF-8).
 */
export async function startDragSource(directory, files) {
  const executable = buildDragSource(directory);
  const offered = files.map((file) => (Buffer.isBuffer(file) ? fileUri(file) : file));
  const child = spawn(executable, ['1100', '20', ...offered], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => {
    output += chunk;
  });
  await waitFor(() => output.includes('ready'), {
    timeout: 10000,
    message: 'the drag source did not show',
  });
  const ended = () => output.split('\n').filter((line) => line === 'ended').length;
  const from = [1160, 60];
  return {
    /** Presses on the source and moves to `to` in steps, staying pressed. */
    async pickUpAndMove(to) {
      xdotool('mousemove', ...from);
      await sleep(100);
      xdotool('mousedown', 1);
      await sleep(100);
      const steps = 8;
      for (let i = 1; i <= steps; i++) {
        const x = Math.round(from[0] + ((to[0] - from[0]) * i) / steps);
        const y = Math.round(from[1] + ((to[1] - from[1]) * i) / steps);
        xdotool('mousemove', x, y);
        await sleep(120);
      }
      // A last small move so the target sees motion at its final place.
      xdotool('mousemove', to[0] + 3, to[1] + 3);
      await sleep(200);
    },
    async moveTo(to) {
      xdotool('mousemove', ...to);
      await sleep(300);
    },
    /** Releases the button where the mouse is and waits until the source saw the drag end. */
    async release() {
      const before = ended();
      xdotool('mouseup', 1);
      await waitFor(() => ended() > before, { timeout: 10000, message: 'the drag did not end' });
      // A refused drop slides the drag icon back home first; a press meanwhile starts no drag.
      await sleep(600);
    },
    from,
    /** Lets go of the mouse, whatever state a failed test left it in, and ends the program. */
    stop() {
      try {
        xdotool('mouseup', 1);
      } catch {
        // the button was not down
      }
      child.kill();
    },
  };
}
