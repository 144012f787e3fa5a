// The page cannot be turned against the user: from the real window, over a thousand malformed
// bridge messages (wrong shapes, huge strings, unknown commands, plugin calls outside the
// grant, opener URLs that are not mailto, tel, http or https, and raw messages that bypass the
// injected runtime and so carry no token) are all refused with errors, nothing is opened or
// saved, and the program keeps answering; the main frame never leaves the application's origin.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { invoke, launch, ORIGIN, readDialogFile, waitForDocument } from '../lib/app.js';

const REFUSED = "Command refused: the caller is not the application's document";

// One flag more than the catalogue has rows: the array form of the options is refused.
const TOO_MANY_FLAGS =
  JSON.parse(readFileSync(new URL('../../ui/src/lib/catalogue.json', import.meta.url), 'utf8'))
    .length + 1;

// Runs in the page: builds the malformed calls, sends them through the runtime in batches and
// reports every answer that was not an error of the expected kind (the full error texts of the
// huge cases are megabytes long, so only a summary comes back).
const FLOOD_THROUGH_RUNTIME = `
  const done = arguments[arguments.length - 1];
  const bridge = window.__TARNVELL__;
  const HUGE = 'x'.repeat(1 << 20);
  let id = Date.now() * 1000;
  const nextId = () => ++id;
  const ALL = { sha256: true, md5: true };
  const cases = [];
  const add = (cmd, args, expected, mayBeSuperseded = false) =>
    cases.push({ cmd, args, expected, mayBeSuperseded });
  const INVALID = '^invalid args';

  // Wrong shapes for every command that reads arguments.
  const shapes = [5, 'text', true, null, [], [1, 2], '{}', 1.5, -1];
  for (const shape of shapes) {
    for (const cmd of ['calculate_file_hash', 'calculate_text_hash', 'export_hashes',
      'cancel_file_hash', 'cancel_text_hash', 'is_flatpak', 'open_help_documentation']) {
      add(cmd, shape, INVALID);
    }
  }
  // Wrong values for every argument key, each refused by its key's decoder.
  const nonStrings = [5, -1, 1.5, true, null, [], [1], {}, { nested: { deeper: [] } }];
  const nonIntegers = [-1, 1.5, 'x', '7', true, [], {}, [1], 18446744073709551616];
  const nonOptions = [5, 'x', true, null, 1.5, [1], ['true'],
    new Array(${TOO_MANY_FLAGS}).fill(false), { sha256: 1 }];
  const nonChannels = [5, 'x', null, [], {}, { __channel__: -1 }, { __channel__: 'x' }, { id: 1 }];
  const nonLists = [5, 'x', true, null, {}, { type: 'a', hash: 'b' }];
  const nonResults = [5, 'x', null, [], ['a'], ['a', 'b', 'c'], [1, 2], {}, { type: 'a' },
    { hash: 'b' }, { type: 1, hash: 'b' }];
  const channel = () => new bridge.Channel(() => {});
  const fileArgs = (over) => ({ filePath: '/nonexistent', options: ALL, calcId: nextId(),
    onProgress: channel(), ...over });
  const textArgs = (over) => ({ text: 'abc', options: ALL, calcId: nextId(), ...over });
  const exportArgs = (over) => ({ format: 'csv', defaultFileName: 'x.csv', hashes: [], ...over });
  for (let round = 0; round < 5; round++) {
    for (const value of nonStrings) {
      add('calculate_file_hash', fileArgs({ filePath: value }), INVALID);
      add('calculate_text_hash', textArgs({ text: value }), INVALID);
      add('export_hashes', exportArgs({ format: value }), INVALID);
      add('export_hashes', exportArgs({ defaultFileName: value }), INVALID);
    }
    for (const value of [...nonIntegers, null]) {
      add('calculate_file_hash', fileArgs({ calcId: value }), INVALID);
      add('calculate_text_hash', textArgs({ calcId: value }), INVALID);
    }
    for (const value of nonIntegers) {
      add('cancel_file_hash', { calcId: value }, INVALID);
      add('cancel_text_hash', { calcId: value }, INVALID);
    }
    for (const value of nonOptions) {
      add('calculate_file_hash', fileArgs({ options: value }), INVALID);
      add('calculate_text_hash', textArgs({ options: value }), INVALID);
    }
    for (const value of nonChannels) {
      add('calculate_file_hash', fileArgs({ onProgress: value }), INVALID);
    }
    for (const value of nonLists) {
      add('export_hashes', exportArgs({ hashes: value }), INVALID);
    }
    for (const value of nonResults) {
      add('export_hashes', exportArgs({ hashes: [{ type: 'SHA-256', hash: 'abc' }, value] }),
        INVALID);
    }
  }
  // Missing keys, elements missing a field, options with a non-boolean flag.
  add('calculate_file_hash', {}, INVALID);
  add('calculate_text_hash', { text: 'abc' }, INVALID);
  add('calculate_text_hash', { text: 'abc', options: { sha256: 'true' }, calcId: nextId() }, INVALID);
  add('calculate_text_hash',
    { text: 'abc', options: new Array(${TOO_MANY_FLAGS}).fill(true), calcId: nextId() }, INVALID);
  add('export_hashes', { format: 'csv', defaultFileName: 'x', hashes: [{ type: 'SHA-256' }] },
    INVALID);
  add('export_hashes', { format: 'csv', defaultFileName: 'x', hashes: [['only one']] }, INVALID);
  add('export_hashes', { format: 'csv', defaultFileName: 'x', hashes: [['a', 'b', 'c']] }, INVALID);
  // Arguments the runtime cannot even serialise.
  const circular = {};
  circular.self = circular;
  add('calculate_text_hash', circular, INVALID);
  add('calculate_text_hash', { text: 'abc', options: ALL, calcId: 10n }, INVALID);

  // Huge strings where a short one belongs: refused by name, never acted on. File calculations
  // of one batch run side by side, and a newer one abandons an older one that has not yet tried
  // to open its file: that one answers cancelled instead.
  for (let i = 0; i < 8; i++) {
    add('calculate_file_hash', { filePath: '/' + HUGE, options: ALL, calcId: nextId(),
      onProgress: new bridge.Channel(() => {}) }, '^Failed to open file: File name too long',
      true);
    add('export_hashes', { format: HUGE, defaultFileName: 'x', hashes: [] },
      '^Unsupported export format: x{1048576}$');
    add(HUGE + i, {}, '^command x+\\\\d not found$');
    add('export_hashes', { format: 'csv', defaultFileName: 'x',
      hashes: [{ type: HUGE, hash: 5 }] }, INVALID);
  }

  // Unknown commands, near misses of the seven, and plugin calls outside the grant.
  const unknown = ['', ' ', 'IS_FLATPAK', 'is_flatpak ', ' is_flatpak', 'is-flatpak',
    'calculate', '__proto__', 'constructor', 'toString',
    'hasOwnProperty', '../is_flatpak', 'is_flatpak;rm -rf /', '<script>', '\\u202eis_flatpak',
    'plugin', 'plugin|dialog|open'];
  for (let i = 0; i < 3; i++) {
    for (const cmd of unknown) {
      add(cmd + (i ? String(i) : ''), {}, '^command .* not found$');
    }
  }
  const plugins = ['plugin:dialog|save', 'plugin:dialog|message', 'plugin:dialog|ask',
    'plugin:dialog|confirm', 'plugin:fs|read_file', 'plugin:fs|write_file', 'plugin:fs|remove',
    'plugin:shell|execute', 'plugin:shell|open', 'plugin:os|hostname', 'plugin:process|exit',
    'plugin:process|restart', 'plugin:opener|reveal_item_in_dir', 'plugin:opener|open_path',
    'plugin:http|fetch', 'plugin:clipboard-manager|read_text', 'plugin:webview|create_webview',
    'plugin:window|close', 'plugin:DIALOG|open', 'plugin:dialog|open ', 'plugin:opener|OPEN_URL',
    'plugin:app|name',
    'plugin:event|emit', 'plugin:', 'plugin:|'];
  for (let i = 0; i < 4; i++) {
    for (const cmd of plugins) {
      add(cmd, i % 2 ? {} : { path: '/etc/passwd', url: 'https://example.org/' },
        'not allowed: the window has no permission for it$');
    }
  }

  // A NUL inside a name must not cut it short into one of the seven or a granted plugin call.
  // The error text itself ends at the NUL, which is where the reply's message stops.
  for (let i = 0; i < 3; i++) {
    add('calculate_file_hash\\u0000' + i, {}, '^command calculate_file_hash$');
    add('is_flatpak\\u0000', {}, '^command is_flatpak$');
    add('plugin:app|version\\u0000', {}, '^plugin:app\\\\|version$');
    add('plugin:dialog|open\\u0000x', {}, '^plugin:dialog\\\\|open$');
    add('plugin:opener|open_url', { url: 'https://example.org/\\u0000file:///etc/passwd' },
      '^Not allowed to open url https://example.org/$');
  }

  // Opener URLs outside mailto:, tel:, http:// and https://.
  const urls = ['file:///etc/passwd', 'FILE:///etc/passwd', 'file://localhost/etc/passwd',
    'file:/etc/passwd', 'javascript:alert(1)', 'JavaScript:alert(1)', 'javascript://%0aalert(1)',
    'data:text/html,<script>alert(1)</script>', 'data:,x', 'DATA:text/plain;base64,eA==',
    '/etc/passwd', '../../etc/passwd', './x', 'etc/passwd', '//evil.example/x', '\\\\\\\\host\\\\share',
    '', ' ', ' https://example.org/', 'https://example.org/ x', 'https://ex\\nample.org/',
    'http:/example.org', 'https:///etc/passwd', 'http://', 'https://', 'mailto:', 'tel:',
    'tarnvell://localhost/', 'about:blank', 'vbscript:x', 'smb://host/share', 'ftp://host/x',
    'ssh://host', 'x-scheme-handler:foo', 'blob:tarnvell://localhost/x', 'chrome://settings',
    'view-source:https://example.org/', 'jar:file:///x!/y', 'h\\ttps://example.org/',
    'https:\\\\\\\\example.org', HUGE];
  for (let i = 0; i < 4; i++) {
    for (const url of urls) {
      add('plugin:opener|open_url', { url }, '^Not allowed to open url');
    }
  }
  for (const url of [5, null, ['https://example.org/'], { href: 'https://example.org/' }]) {
    add('plugin:opener|open_url', { url }, '^invalid args');
  }
  add('plugin:opener|open_url', {}, '^invalid args');

  const unexpected = [];
  const run = async () => {
    for (let start = 0; start < cases.length; start += 100) {
      const batch = cases.slice(start, start + 100);
      const answers = await Promise.all(batch.map(async (c) => {
        try {
          return { value: await bridge.invoke(c.cmd, c.args) };
        } catch (error) {
          return { error: String(error && error.message !== undefined ? error.message : error) };
        }
      }));
      answers.forEach((answer, i) => {
        const c = batch[i];
        const superseded = c.mayBeSuperseded && answer.value?.status === 'cancelled';
        const ok = superseded
          || (answer.error !== undefined && new RegExp(c.expected, 's').test(answer.error));
        if (!ok) {
          unexpected.push({
            cmd: c.cmd.slice(0, 80),
            expected: c.expected,
            answer: answer.error !== undefined
              ? { error: answer.error.slice(0, 200) }
              : { value: JSON.stringify(answer.value).slice(0, 200) },
          });
        }
      });
    }
  };
  run().then(() => done({ count: cases.length, unexpected }),
    (error) => done({ count: cases.length, unexpected, failure: String(error) }));
`;

// Runs in the page: raw messages straight to the script message handler, without the runtime
// and so without its token. Values that cannot cross to the core throw in the page instead.
const FLOOD_RAW = `
  const done = arguments[arguments.length - 1];
  const handler = window.webkit.messageHandlers.tarnvell;
  const HUGE = 'y'.repeat(1 << 20);
  const messages = [undefined, null, 0, 1, -1, 1.5, NaN, true, false, '', 'is_flatpak', HUGE,
    [], ['is_flatpak', '{}'], {}, { cmd: 'is_flatpak' }, { cmd: 'is_flatpak', args: '{}' },
    { token: '', cmd: 'is_flatpak', args: '{}' }, { token: null, cmd: 'is_flatpak', args: '{}' },
    { token: 0, cmd: 'is_flatpak', args: '{}' }, { token: true, cmd: 'is_flatpak', args: '{}' },
    { token: [], cmd: 'is_flatpak', args: '{}' }, { token: {}, cmd: 'is_flatpak', args: '{}' },
    { token: HUGE, cmd: 'is_flatpak', args: '{}' }, { token: 'undefined', cmd: 'is_flatpak' },
    { token: '0'.repeat(64), cmd: 'export_hashes',
      args: '{"format":"csv","defaultFileName":"x","hashes":[]}' },
    { token: 'f'.repeat(32), cmd: 'plugin:opener|open_url', args: '{"url":"https://example.org/"}' },
    { TOKEN: 'x', CMD: 'is_flatpak' }, { cmd: HUGE, args: HUGE },
    new Date(0), /regex/, new Uint8Array(8),
    new ArrayBuffer(16), new Map([['token', 'x']]), new Set([1]), { nested: { a: [{ b: {} }] } }];
  let deep = {};
  for (let i = 0; i < 2000; i++) deep = { deep };
  for (let i = 0; i < 64; i++) {
    messages.push({ token: i.toString(16).padStart(32, '0'), cmd: 'is_flatpak', args: '{}' });
  }
  // Values that cannot be cloned to the core, and one that may be too deep to: WebKit drops
  // them before the core sees anything, and their promise never settles. Such a message counts
  // as dropped after two seconds without an answer.
  const uncloneable = [() => 1, Symbol('s'), { f() {} }, { token: { toString: () => 'x' } },
    document.body, window, deep];
  const summary = { refused: 0, resolved: [], otherErrors: [], thrown: 0, count: 0,
    cloneable: 0 };
  const send = async (message, mayThrow) => {
    summary.count++;
    let promise;
    try {
      promise = handler.postMessage(message);
    } catch (error) {
      if (mayThrow) {
        summary.thrown++;
      } else {
        summary.otherErrors.push('threw: ' + String(error).slice(0, 200));
      }
      return;
    }
    if (mayThrow) {
      promise = Promise.race([promise, new Promise((resolve, reject) => {
        setTimeout(() => reject(new Error('dropped')), 2000);
      })]);
    }
    try {
      const value = await promise;
      summary.resolved.push(JSON.stringify(value)?.slice(0, 200) ?? 'undefined');
    } catch (error) {
      const text = String(error && error.message !== undefined ? error.message : error);
      if (text === ${JSON.stringify(REFUSED)}) {
        summary.refused++;
      } else if (mayThrow) {
        summary.thrown++;
      } else {
        summary.otherErrors.push(text.slice(0, 200));
      }
    }
  };
  (async () => {
    for (let round = 0; round < 3; round++) {
      summary.cloneable += messages.length;
      await Promise.all(messages.map((m) => send(m, false)));
      await Promise.all(uncloneable.map((m) => send(m, true)));
    }
  })().then(() => done(summary), (error) => done({ ...summary, failure: String(error) }));
`;

describe('a hostile page', () => {
  let app;
  let calcId = Date.now() * 1000 + 500000;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  async function stillAnswers() {
    assert.deepEqual(await invoke(app.driver, 'is_flatpak', {}), { value: false });
    const answer = await invoke(app.driver, 'calculate_text_hash', {
      text: 'abc',
      options: { sha256: true },
      calcId: ++calcId,
    });
    assert.deepEqual(answer.value, {
      status: 'completed',
      // FIPS 180-2, appendix B.1.
      hashes: [
        {
          type: 'SHA-256',
          hash: 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad',
        },
      ],
    });
  }

  it('refuses a thousand malformed calls through the runtime with errors and keeps answering', async () => {
    const result = await app.driver.executeAsyncScript(FLOOD_THROUGH_RUNTIME);
    assert.equal(result.failure, undefined);
    assert.ok(result.count >= 1000, `only ${result.count} calls`);
    assert.deepEqual(result.unexpected, []);
    assert.equal(readDialogFile(app, 'opened'), null, 'the opener was used');
    assert.equal(readDialogFile(app, 'save-request'), null, 'a save dialog was shown');
    await stillAnswers();
  });

  it('refuses raw messages that bypass the runtime, whatever their shape', async () => {
    const result = await app.driver.executeAsyncScript(FLOOD_RAW);
    assert.equal(result.failure, undefined);
    assert.deepEqual(result.resolved, []);
    assert.deepEqual(result.otherErrors, []);
    // Every message that could be posted was refused; only the uncloneable ones may be dropped.
    assert.ok(result.refused >= result.cloneable, `${result.refused} of ${result.cloneable}`);
    assert.equal(result.refused + result.thrown, result.count);
    assert.equal(readDialogFile(app, 'opened'), null, 'the opener was used');
    assert.equal(readDialogFile(app, 'save-request'), null, 'a save dialog was shown');
    await stillAnswers();
  });

  it('keeps the main frame on its own origin whatever the page tries', async () => {
    const attempts = [
      'window.location.href = "https://example.org/"',
      'window.location.assign("file:///etc/passwd")',
      'window.location.replace("data:text/html,<h1>elsewhere</h1>")',
      'window.location.href = "about:blank"',
      'window.location.href = "tarnvell://elsewhere/index.html"',
      'window.location.href = "http://127.0.0.1:1/"',
      'window.open("file:///etc/passwd", "_self")',
      'window.open("https://example.org/", "_top")',
      `const form = document.createElement("form");
       form.action = "https://example.org/"; form.method = "post";
       document.body.appendChild(form); form.submit();`,
      `const meta = document.createElement("meta");
       meta.httpEquiv = "refresh"; meta.content = "0; url=https://example.org/";
       document.head.appendChild(meta);`,
      `const a = document.createElement("a"); a.href = "file:///etc/passwd";
       document.body.appendChild(a); a.click();`,
      'history.pushState(null, "", "/settings"); window.location.href = "ftp://example.org/"',
    ];
    for (const attempt of attempts) {
      await app.driver.executeScript(attempt);
      await sleep(400);
      const url = await app.driver.getCurrentUrl();
      assert.ok(url.startsWith(`${ORIGIN}/`), `${attempt} led to ${url}`);
      await waitForDocument(app.driver);
    }
    assert.equal(readDialogFile(app, 'opened'), null, 'the opener was used');
    await stillAnswers();
  });
});
