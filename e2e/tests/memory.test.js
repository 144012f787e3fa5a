// What runs leave in the window's own process: every row and entry of a run reaches the page through
// its channels, and once the run has answered, none of it stays there. Ten runs over twenty
// thousand tiny files with the default twelve algorithms, and three verifications of a list of two
// hundred thousand lines, each called from the page as the pages call them, end near the memory the
// first run ended with.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { launch, residentMemory } from '../lib/app.js';

const DEFAULT_OPTIONS = Object.fromEntries(
  [
    'sha224',
    'sha256',
    'sha384',
    'sha512',
    'blake2b512',
    'blake2s256',
    'blake3',
    'md4',
    'md5',
    'sha1',
    'ripemd160',
    'crc32',
  ].map((key) => [key, true]),
);

// Room for what the window's libraries settle into over a few runs; a run that stayed would take
// some 15 MiB (the files) or 30 MiB (the list) each time.
const GROWTH_ALLOWED_MIB = 40;

/** Runs one command from the page with channels that count their messages; answers the answer. */
function runFromPage(driver, command, args) {
  return driver.executeAsyncScript(
    `const [command, args, done] = arguments;
     const T = window.__TARNVELL__;
     let messages = 0;
     const count = () => { messages += 1; };
     T.invoke(command, { ...args, calcId: Date.now() * 1000,
                         onProgress: new T.Channel(count), onResult: new T.Channel(count) })
       .then((value) => done({ value, messages }), (error) => done({ error: String(error) }));`,
    command,
    args,
  );
}

/** The memory once the main loop has had a moment to let the last messages go. */
async function settledMemory(app) {
  await sleep(2000);
  return residentMemory(app);
}

describe("the window's memory after runs", () => {
  let app;
  let tree;
  let list;

  before(async () => {
    app = await launch();
    tree = join(app.root, 'tiny');
    for (let folder = 0; folder < 20; folder += 1) {
      mkdirSync(join(tree, `d${folder}`), { recursive: true });
      for (let file = 0; file < 1000; file += 1) {
        writeFileSync(join(tree, `d${folder}`, `f${file}`), `${folder}/${file}`);
      }
    }
    // Names of files that are not there: each is examined and found missing, never hashed.
    const lines = [];
    for (let line = 0; line < 200000; line += 1) {
      lines.push(`${line.toString(16).padStart(64, '0')}  album-${line % 1000}/IMG_${line}.jpg\n`);
    }
    list = join(app.root, 'SHA256SUMS');
    writeFileSync(list, lines.join(''));
  });

  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  it('ten runs over many files give their memory back', async () => {
    const ends = [];
    for (let run = 1; run <= 10; run += 1) {
      const answer = await runFromPage(app.driver, 'calculate_files_hash', {
        paths: [tree],
        options: DEFAULT_OPTIONS,
      });
      assert.equal(answer.value?.hashed, 20000, JSON.stringify(answer));
      ends.push(await settledMemory(app));
    }
    const growth = Math.max(...ends.slice(1)) - ends[0];
    assert.ok(growth < GROWTH_ALLOWED_MIB, `MiB after each run: ${ends.map(Math.round)}`);
  });

  it('three verifications of a long list give their memory back', async () => {
    const ends = [];
    for (let run = 1; run <= 3; run += 1) {
      const answer = await runFromPage(app.driver, 'verify_checksum_list', { listPath: list });
      assert.equal(answer.value?.missing, 200000, JSON.stringify(answer).slice(0, 300));
      ends.push(await settledMemory(app));
    }
    const growth = Math.max(...ends.slice(1)) - ends[0];
    assert.ok(growth < GROWTH_ALLOWED_MIB, `MiB after each run: ${ends.map(Math.round)}`);
  });
});
