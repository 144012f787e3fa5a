// A session bus of the test's own, so a second launch of the program finds the first one there
// and nothing else: `dbus-run-session` around a sleeper, its address read back from the child.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

/** Starts the bus; answers {env, stop}, `env` holding DBUS_SESSION_BUS_ADDRESS for launches. */
export async function startSessionBus() {
  const dir = mkdtempSync(join(tmpdir(), 'tarnvell-bus-'));
  const file = join(dir, 'address');
  const session = spawn(
    'dbus-run-session',
    [
      '--',
      'sh',
      '-c',
      'printf %s "$DBUS_SESSION_BUS_ADDRESS" > "$0.tmp" && mv "$0.tmp" "$0" && exec sleep 3600',
      file,
    ],
    { stdio: 'ignore', detached: true },
  );
  for (let tries = 0; !existsSync(file); tries += 1) {
    if (tries > 100) throw new Error('dbus-run-session gave no bus address');
    await sleep(100);
  }
  const address = readFileSync(file, 'utf8');
  return {
    env: { DBUS_SESSION_BUS_ADDRESS: address },
    stop() {
      try {
        // The session's whole process group: dbus-run-session, its bus and the sleeper.
        process.kill(-session.pid, 'SIGTERM');
      } catch {
        // already gone
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
