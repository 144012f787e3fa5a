import { describe, expect, it } from 'vitest';
import indexHtml from '../index.html?raw';

const document = new DOMParser().parseFromString(indexHtml, 'text/html');

describe('the web document', () => {
  it('asks a view with scripting off to enable it, in plain text', () => {
    const notice = document.body.querySelector(':scope > noscript');
    expect(notice?.textContent?.trim()).toBe('You need to enable JavaScript to use Tarnvell.');
    // Markup inside would be parsed only with scripting off; keep it text so both agree.
    expect(notice?.innerHTML.trim()).toBe(notice?.textContent?.trim());
  });

  it('holds no script the content-security policy refuses: none inline, no handlers', () => {
    expect(document.querySelectorAll('script:not([src])')).toHaveLength(0);
    const handlers = [...document.querySelectorAll('*')].flatMap((element) =>
      element.getAttributeNames().filter((name) => name.startsWith('on')),
    );
    expect(handlers).toEqual([]);
  });
});
