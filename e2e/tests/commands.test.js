// The core's commands called from the page over the real bridge: digests equal to what the
// system's own tools give, a cancelled large file, a large file cut short while it is hashed, an
// export written through the save dialog, and the help document handed to the opener.
import assert from 'node:assert/strict';
import {
  closeSync,
  ftruncateSync,
  openSync,
  readFileSync,
  rmSync,
  truncateSync,
  writeFileSync,
} from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { answerDialog, invoke, launch, readDialogFile } from '../lib/app.js';
import { referenceDigests } from '../lib/reference-digests.js';

const ALL_OFF = Object.fromEntries(
  [
    'md4',
    'md5',
    'sha1',
    'sha224',
    'sha256',
    'sha384',
    'sha512',
    'sha3256',
    'sha3512',
    'ripemd160',
    'blake2b512',
    'blake2s256',
    'blake3',
    'crc1',
    'crc8',
    'crc16',
    'crc24',
    'crc32',
    'xxh364',
  ].map((key) => [key, false]),
);
const options = (...keys) => ({ ...ALL_OFF, ...Object.fromEntries(keys.map((k) => [k, true])) });

let nextId = Date.now() * 1000;
const calcId = () => ++nextId;

// A file calculation as the page makes it, with a progress channel: `{ value }` or `{ error }`.
const hashFile = (driver, path, opts) =>
  driver.executeAsyncScript(
    `const [path, options, id, done] = arguments;
     const onProgress = new window.__TARNVELL__.Channel(() => {});
     window.__TARNVELL__.invoke('calculate_file_hash', { filePath: path, options, calcId: id, onProgress })
       .then((value) => done({ value }), (error) => done({ error: String(error?.message ?? error) }));`,
    path,
    opts,
    calcId(),
  );

describe('hash commands from the page', () => {
  let app;
  let sample;
  before(async () => {
    app = await launch();
    sample = join(app.root, 'sample.bin');
    const bytes = Buffer.alloc(5 * 1024 * 1024 + 17);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 31 + (i >> 9)) & 0xff;
    writeFileSync(sample, bytes);
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  it('hashes a text like sha256sum and md5sum do', async () => {
    const text = 'Tarnvell – ünïcödé\n';
    const file = join(app.root, 'text.txt');
    writeFileSync(file, text);
    const answer = await invoke(app.driver, 'calculate_text_hash', {
      text,
      options: options('sha256', 'md5'),
      calcId: calcId(),
    });
    assert.deepEqual(answer.value, {
      status: 'completed',
      // Catalogue order, whatever the order of the request.
      hashes: referenceDigests(file, ['SHA-256', 'MD5']),
    });
  });

  it('hashes a file like coreutils, with progress reaching 100', async () => {
    const result = await app.driver.executeAsyncScript(
      `const [path, options, id, done] = arguments;
       const progress = [];
       const onProgress = new window.__TARNVELL__.Channel((m) => progress.push(m));
       window.__TARNVELL__.invoke('calculate_file_hash', { filePath: path, options, calcId: id, onProgress })
         .then((value) => setTimeout(() => done({ value, progress }), 300),
               (error) => done({ error: error.message }));`,
      sample,
      options('sha1', 'sha512'),
      calcId(),
    );
    assert.equal(result.error, undefined);
    assert.equal(result.value.status, 'completed');
    assert.equal(result.value.totalBytes, 5 * 1024 * 1024 + 17);
    assert.equal(typeof result.value.elapsedMs, 'number');
    assert.deepEqual(result.value.hashes, referenceDigests(sample, ['SHA-512', 'SHA-1']));
    assert.ok(result.progress.length >= 1);
    assert.equal(result.progress.at(-1).percentage, 100);
  });

  it('answers a file calculation cancelled from the page as cancelled', async () => {
    const big = join(app.root, 'big.bin');
    const fd = openSync(big, 'w');
    ftruncateSync(fd, 3 * 1024 * 1024 * 1024);
    closeSync(fd);
    try {
      const id = calcId();
      const result = await app.driver.executeAsyncScript(
        `const [path, options, id, done] = arguments;
         const bridge = window.__TARNVELL__;
         let cancelled = false;
         const onProgress = new bridge.Channel(() => {
           if (!cancelled) { cancelled = true; bridge.invoke('cancel_file_hash', { calcId: id }); }
         });
         bridge.invoke('calculate_file_hash', { filePath: path, options, calcId: id, onProgress })
           .then((value) => done({ value, cancelled }), (error) => done({ error: error.message }));`,
        big,
        options('sha3512', 'sha512'),
        id,
      );
      assert.deepEqual(result, { value: { status: 'cancelled' }, cancelled: true });
    } finally {
      rmSync(big, { force: true });
    }
  });

  // BLAKE3 alone hashes a large file mapped: a file cut short underneath must fail the calculation
  // and leave the program running, whatever else in the process handles bus errors.
  it('hashes a large file for BLAKE3 alone like b3sum, and fails one cut short while hashed', async () => {
    const large = join(app.root, 'large.bin');
    const bytes = Buffer.alloc(40 * 1024 * 1024 + 5);
    for (let i = 0; i < bytes.length; i += 4096) bytes[i] = (i >> 12) & 0xff;
    writeFileSync(large, bytes);
    const whole = await hashFile(app.driver, large, options('blake3'));
    assert.deepEqual(
      whole.value?.hashes,
      referenceDigests(large, ['BLAKE3']),
      JSON.stringify(whole),
    );

    const cut = join(app.root, 'cut.bin');
    const fd = openSync(cut, 'w');
    ftruncateSync(fd, 4 * 1024 * 1024 * 1024);
    closeSync(fd);
    try {
      // The first progress message comes as the run starts; the file is cut then, well before
      // the run could reach its end.
      const started = await app.driver.executeAsyncScript(
        `const [path, options, id, done] = arguments;
         const bridge = window.__TARNVELL__;
         const onProgress = new bridge.Channel(() => done(true));
         window.cutRun = bridge.invoke('calculate_file_hash', { filePath: path, options, calcId: id, onProgress })
           .then((value) => ({ value }), (error) => ({ error: String(error?.message ?? error) }));`,
        cut,
        options('blake3'),
        calcId(),
      );
      assert.equal(started, true);
      truncateSync(cut, 1024 * 1024);
      const answer = await app.driver.executeAsyncScript(
        'const done = arguments[0]; window.cutRun.then(done);',
      );
      assert.match(JSON.stringify(answer), /it became shorter/);
      const after = await invoke(app.driver, 'calculate_text_hash', {
        text: 'still here',
        options: options('crc32'),
        calcId: calcId(),
      });
      assert.equal(after.value.status, 'completed');
    } finally {
      rmSync(cut, { force: true });
    }
  });

  it('rejects a missing file with the core error text', async () => {
    const answer = await hashFile(app.driver, join(app.root, 'missing.bin'), options('md5'));
    assert.match(
      answer.error ?? '',
      /No such file or directory \(os error 2\)/,
      JSON.stringify(answer),
    );
  });

  it('exports through the save dialog and writes the bytes', async () => {
    const target = join(app.root, 'out.txt');
    answerDialog(app, 'save-answer', target);
    const hashes = [{ type: 'SHA-256', hash: 'ab'.repeat(32) }];
    const answer = await invoke(app.driver, 'export_hashes', {
      format: 'txt',
      defaultFileName: 'Tarnvell-Export-2026-12-14.txt',
      hashes,
    });
    assert.deepEqual(answer, { value: true });
    assert.equal(readFileSync(target, 'utf8'), `SHA-256: ${'ab'.repeat(32)}\n`);
    assert.equal(
      readDialogFile(app, 'save-request').split('\n')[0],
      'Tarnvell-Export-2026-12-14.txt',
    );

    answerDialog(app, 'save-answer', null);
    assert.deepEqual(
      await invoke(app.driver, 'export_hashes', {
        format: 'csv',
        defaultFileName: 'x.csv',
        hashes,
      }),
      { value: false },
    );
  });

  it('hands the help document to the opener', async () => {
    assert.deepEqual(await invoke(app.driver, 'open_help_documentation', {}), { value: null });
    const opened = readDialogFile(app, 'opened').trim().split('\n');
    assert.match(opened.at(-1), /\/docs\/help\.pdf$/);
  });
});
