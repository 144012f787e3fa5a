// Starts the real program (the test host) under WebKitWebDriver and gives a test a small
// vocabulary: call a command from the page, read what the dialogs and the opener were asked,
// restart with the same data directory, wait for a condition.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Builder, Capabilities } from 'selenium-webdriver';

export const ORIGIN = 'tarnvell://localhost';

/** The program's version, read where it is written once: project() in CMakeLists.txt. */
export const PROJECT_VERSION = (() => {
  const cmake = readFileSync(new URL('../../CMakeLists.txt', import.meta.url), 'utf8');
  const found = cmake.match(/project\(\s*tarnvell\s+VERSION\s+(\d+\.\d+\.\d+)/);
  if (!found) throw new Error('no project(tarnvell VERSION x.y.z) in CMakeLists.txt');
  return found[1];
})();

const HOST = process.env.TARNVELL_TEST_HOST;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(port, deadline) {
  while (Date.now() < deadline) {
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  throw new Error('WebKitWebDriver did not start');
}

/**
 * Starts the program. `dataDir` keeps local storage between launches; `dialogs` is the
 * directory whose files answer the open and save dialogs and record the opener; `hostArgs` are
 * further arguments of the test host (`--without-services`). `args` is the program's own command
 * line (paths to open); with `applicationId` the program is single-instance under that id on the
 * session bus `env` names (see session-bus.js).
 */
export async function launch({
  dataDir,
  dialogs,
  hostArgs = [],
  args = [],
  applicationId,
  env,
} = {}) {
  if (!HOST) throw new Error('TARNVELL_TEST_HOST is not set');
  const root = mkdtempSync(join(tmpdir(), 'tarnvell-e2e-'));
  const app = {
    root,
    dataDir: dataDir ?? join(root, 'data'),
    dialogs: dialogs ?? join(root, 'dialogs'),
  };
  const port = await freePort();
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], {
    stdio: ['ignore', 'ignore', 'inherit'],
    env: { ...process.env, ...env },
  });
  await waitForDriver(port, Date.now() + 15000);
  const capabilities = new Capabilities({
    browserName: 'Tarnvell',
    'webkitgtk:browserOptions': {
      binary: HOST,
      args: [
        '--data-dir',
        app.dataDir,
        '--dialogs',
        app.dialogs,
        ...hostArgs,
        ...(applicationId ? ['--application-id', applicationId] : []),
        ...(args.length > 0 ? ['--', ...args] : []),
      ],
    },
  });
  const driver = await Promise.race([
    new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build(),
    sleep(30000, undefined, { ref: false }).then(() => {
      throw new Error('no WebDriver session within 30 s');
    }),
  ]);
  await driver.manage().setTimeouts({ script: 120000, pageLoad: 30000, implicit: 0 });
  app.driver = driver;
  app.quit = async () => {
    try {
      await driver.quit();
    } catch {
      // the program may already be gone
    }
    driverProcess.kill();
  };
  // The web view's own processes may still write to the data directory for a moment after the
  // session ends, and rmSync's own retries only retry the last rmdir, never the files that came
  // back: the whole removal is tried again until the folder stays gone.
  app.cleanup = () => removeWhenQuiet(root);
  await waitForDocument(driver);
  return app;
}

function removeWhenQuiet(folder) {
  const pause = new Int32Array(new SharedArrayBuffer(4));
  for (let attempt = 1; ; attempt += 1) {
    try {
      rmSync(folder, { recursive: true, force: true });
      return;
    } catch (error) {
      if (attempt >= 50 || !['ENOTEMPTY', 'EBUSY', 'EPERM'].includes(error.code)) throw error;
      Atomics.wait(pause, 0, 0, 100);
    }
  }
}

/**
 * Runs the program to its end without WebDriver, as a terminal or a second launch does:
 * answers {status, stdout, stderr}. `args` may hold byte strings (Buffers) for names that are
 * not UTF-8; `host` adds the test host's own options before them.
 */
export function runProgram(args, { env, cwd, host = [] } = {}) {
  if (!HOST) throw new Error('TARNVELL_TEST_HOST is not set');
  // A shell passes the arguments on as the bytes they are; Node would send them as UTF-8.
  const quoted = [...host, ...args].map((arg) => {
    const bytes = Buffer.isBuffer(arg) ? arg : Buffer.from(arg);
    return `"$(printf '${[...bytes].map((byte) => `\\${byte.toString(8).padStart(3, '0')}`).join('')}')"`;
  });
  const result = spawnSync('sh', ['-c', `exec "$0" ${quoted.join(' ')}`, HOST], {
    env: { ...process.env, ...env },
    cwd,
    timeout: 30000,
    encoding: 'utf8',
  });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

/**
 * Starts the program without waiting for it, as a file manager starts one launch per selected
 * item: answers a promise of its exit status. Arguments are text.
 */
export function startProgram(args, { env, cwd, host = [] } = {}) {
  if (!HOST) throw new Error('TARNVELL_TEST_HOST is not set');
  const child = spawn(HOST, [...host, ...args], {
    env: { ...process.env, ...env },
    cwd,
    stdio: 'ignore',
  });
  return new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('exit', (status) => resolve(status));
  });
}

/** Waits until the document has loaded and the bridge is in place. */
export async function waitForDocument(driver) {
  await waitFor(
    () =>
      driver.executeScript(
        'return document.readyState === "complete" && !!window.__TARNVELL__ && !!document.querySelector("#root")',
      ),
    { timeout: 30000, message: 'the document did not load' },
  );
}

/**
 * The resident memory of the program's own process (the window's, not the web view's), in MiB:
 * VmRSS of the process whose `--data-dir` is the app's.
 */
export function residentMemory(app) {
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    let args;
    try {
      args = readFileSync(`/proc/${pid}/cmdline`).toString().split('\0');
    } catch {
      continue; // gone meanwhile
    }
    const dataDir = args.indexOf('--data-dir');
    if (
      dataDir > 0 &&
      args[dataDir + 1] === app.dataDir &&
      args[0].endsWith('tarnvell-test-host')
    ) {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) / 1024;
    }
  }
  throw new Error('the program is not running');
}

/** Calls a command through the page's bridge; answers {value} or {error}. */
export async function invoke(driver, command, args) {
  return driver.executeAsyncScript(
    `const [command, args, done] = arguments;
     window.__TARNVELL__.invoke(command, args).then(
       (value) => done({ value }),
       (error) => done({ error: String(error && error.message !== undefined ? error.message : error) }));`,
    command,
    args,
  );
}

/** The content of a file in the dialogs directory, or null when it is not there. */
export function readDialogFile(app, name) {
  const file = join(app.dialogs, name);
  return existsSync(file) ? readFileSync(file, 'utf8') : null;
}

/**
 * Writes a dialogs-directory file as one line; null removes it. A Buffer is written as the bytes
 * it holds, for a path whose name is not UTF-8.
 */
export function answerDialog(app, name, value) {
  const file = join(app.dialogs, name);
  if (value === null) {
    rmSync(file, { force: true });
  } else if (Buffer.isBuffer(value)) {
    writeFileSync(file, Buffer.concat([value, Buffer.from('\n')]));
  } else {
    writeFileSync(file, `${value}\n`);
  }
}

/**
 * A path in `directory` whose name holds `before`, the byte 0xE9 (a Latin-1 e-acute, not UTF-8 on
 * its own) and `after`, as a Buffer; `shown` is the text the page shows for it.
 */
export function latin1Path(directory, before, after) {
  return {
    bytes: Buffer.concat([
      Buffer.from(`${directory}/${before}`),
      Buffer.from([0xe9]),
      Buffer.from(after),
    ]),
    shown: `${directory}/${before}\ufffd${after}`,
  };
}

/** Polls `condition` until it answers a truthy value, and answers that value. */
export async function waitFor(condition, { timeout = 10000, interval = 100, message } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(message ?? 'condition not met in time');
    await sleep(interval);
  }
}
