import { describe, expect, it } from 'vitest';
import { sanitizeUrl } from './sanitizeUrl';

describe('sanitizeUrl', () => {
  it.each([
    ['https://example.com', 'https://example.com/'],
    ['  https://example.com/a  ', 'https://example.com/a'],
    ['HTTPS://EXAMPLE.COM/Path', 'https://example.com/Path'],
    ['https://example.com:443/x', 'https://example.com/x'],
    ['http://example.com:80/x', 'http://example.com/x'],
    ['http://example.com:8080/x', 'http://example.com:8080/x'],
    ['https://example.com/a b?q=c d', 'https://example.com/a%20b?q=c%20d'],
    ['https://example.com/../x', 'https://example.com/x'],
    ['https://bücher.example/', 'https://xn--bcher-kva.example/'],
    ['https://example.com/\tpath\n', 'https://example.com/path'],
  ])('accepts %j as %j', (input, expected) => {
    expect(sanitizeUrl(input)).toBe(expected);
  });

  it.each([
    ['javascript:alert(1)'],
    ['JavaScript:alert(1)'],
    ['  javascript:alert(1)'],
    ['data:text/html,<script>alert(1)</script>'],
    ['ftp://example.com/build.tar.gz'],
    ['file:///etc/passwd'],
    ['/downloads/build.tar.gz'],
    ['example.com/build'],
    ['//example.com/build'],
    ['https://exa mple.com/'],
    ['http://'],
    [''],
    ['   '],
  ])('rejects %j', (input) => {
    expect(sanitizeUrl(input)).toBeNull();
  });

  it.each([
    [null],
    [undefined],
    [42],
    [{ href: 'https://example.com/' }],
    [['https://x.example/']],
  ])('rejects the non-text %j', (input) => {
    expect(sanitizeUrl(input)).toBeNull();
  });
});
