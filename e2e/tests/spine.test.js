// The program starts, serves its embedded document on every route, answers commands through
// the bridge, keeps local storage across restarts and enforces its content-security policy; a
// page change starts the new page at the top.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { invoke, launch, ORIGIN, PROJECT_VERSION, waitForDocument } from '../lib/app.js';
import { find, navigate } from '../lib/window.js';

describe('the program', () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.quit();
  });

  it('loads the document for / and for a client-side route, with the window title', async () => {
    for (const path of ['/', '/settings', '/no/such/route']) {
      await app.driver.get(`${ORIGIN}${path}`);
      await waitForDocument(app.driver);
      assert.equal(await app.driver.getTitle(), 'Tarnvell');
      const description = await app.driver.executeScript(
        'return document.querySelector("meta[name=description]")?.content',
      );
      assert.equal(description, 'File and text hash calculator');
      // The notice for a view with scripting off travels in the served document.
      const notice = await app.driver.executeScript(
        'return document.querySelector("body > noscript")?.textContent.trim()',
      );
      assert.match(notice ?? '', /enable JavaScript/);
    }
  });

  it('starts the next page at the top after a scrolled one', async () => {
    // Low enough that the file page, too, is taller than the window: the offset would carry.
    const { driver } = app;
    const size = await driver.manage().window().getRect();
    await driver.manage().window().setRect({ width: size.width, height: 320 });
    try {
      await driver.get(`${ORIGIN}/settings`);
      await waitForDocument(driver);
      await find(driver, 'reset-settings');
      const scrolled = await driver.executeScript(
        'window.scrollTo(0, document.documentElement.scrollHeight); return window.scrollY;',
      );
      assert.ok(scrolled > 0, 'the settings page is not taller than the window');
      await navigate(driver, 'file');
      const top = await driver.executeScript(
        `return { scrollY: window.scrollY,
          fileMaxScroll: document.documentElement.scrollHeight - innerHeight,
          fieldTop: document.querySelector('[data-testid="file-path"]').getBoundingClientRect().top };`,
      );
      assert.ok(top.fileMaxScroll > 0, 'the file page is not taller than the window');
      assert.equal(top.scrollY, 0);
      assert.ok(top.fieldTop >= 0, `the path field starts ${-top.fieldTop} px above the view`);
    } finally {
      await driver.manage().window().setRect({ width: size.width, height: size.height });
    }
  });

  it('answers an unknown command, or one in the wrong case, with the not-found error', async () => {
    assert.deepEqual(await invoke(app.driver, 'no_such_command', {}), {
      error: 'command no_such_command not found',
    });
    assert.deepEqual(await invoke(app.driver, 'IS_FLATPAK', {}), {
      error: 'command IS_FLATPAK not found',
    });
  });

  it('answers is_flatpak with a boolean', async () => {
    const answer = await invoke(app.driver, 'is_flatpak', {});
    assert.equal(typeof answer.value, 'boolean');
  });

  it('reports its version and the operating system to the page', async () => {
    assert.deepEqual(await invoke(app.driver, 'plugin:app|version', {}), {
      value: PROJECT_VERSION,
    });
    const os = await app.driver.executeScript('return window.__TARNVELL__.os');
    assert.equal(os.platform, 'linux');
    assert.ok(os.arch.length > 0);
  });

  it('refuses plugin calls outside the grant and opener URLs outside mailto, tel, http(s)', async () => {
    for (const command of ['plugin:dialog|save', 'plugin:dialog|message', 'plugin:fs|read']) {
      const answer = await invoke(app.driver, command, {});
      assert.match(answer.error, /not allowed/, command);
    }
    for (const url of ['file:///etc/passwd', 'javascript:alert(1)', 'data:text/html,x', '/etc']) {
      const answer = await invoke(app.driver, 'plugin:opener|open_url', { url });
      assert.equal(answer.error, `Not allowed to open url ${url}`);
    }
  });

  it('blocks an inline script and a connection to a foreign origin', async () => {
    const result = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
      const script = document.createElement('script');
      script.textContent = 'window.__inlineRan = true;';
      document.body.appendChild(script);
      fetch('https://example.org/').then(() => 'fetched', (e) => 'blocked').then((fetchResult) => {
        setTimeout(() => done({ inlineRan: !!window.__inlineRan, fetchResult, violations }), 200);
      });`);
    assert.equal(result.inlineRan, false);
    assert.equal(result.fetchResult, 'blocked');
    assert.ok(
      result.violations.some((d) => d.startsWith('script-src')),
      result.violations.join(),
    );
    assert.ok(
      result.violations.some((d) => d.startsWith('connect-src')),
      result.violations.join(),
    );
  });

  it('never navigates the window away from its own origin', async () => {
    await app.driver.executeScript('window.location.href = "https://example.org/";');
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.ok((await app.driver.getCurrentUrl()).startsWith(`${ORIGIN}/`));
  });
});

describe('local storage', () => {
  it('survives a restart of the program', async () => {
    const first = await launch();
    const value = `kept-${Date.now()}`;
    try {
      await first.driver.executeScript('localStorage.setItem("e2e-probe", arguments[0]);', value);
    } finally {
      await first.quit();
    }
    const second = await launch({ dataDir: first.dataDir });
    try {
      assert.equal(
        await second.driver.executeScript('return localStorage.getItem("e2e-probe")'),
        value,
      );
    } finally {
      await second.quit();
      first.cleanup();
    }
  });
});
