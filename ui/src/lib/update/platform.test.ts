import { describe, expect, it } from 'vitest';
import {
  normalizeArch,
  type PlatformEntry,
  pickPreferredEntry,
  selectPlatformEntry,
} from './platform';

describe('normalizeArch', () => {
  it.each([
    ['x86_64', 'x64'],
    [' AMD64 ', 'x64'],
    ['x64', 'x64'],
    ['arm64', 'aarch64'],
    ['AArch64', 'aarch64'],
    ['i686', 'x86'],
    ['ia32', 'x86'],
    ['armhf', 'arm'],
    ['armv7', 'arm'],
    ['riscv64', 'riscv64'],
    ['constructor', 'constructor'],
    ['__proto__', '__proto__'],
    ['', ''],
  ])('%j -> %j', (input, expected) => {
    expect(normalizeArch(input)).toBe(expected);
  });

  it('treats missing names as empty', () => {
    expect(normalizeArch(undefined)).toBe('');
    expect(normalizeArch(null)).toBe('');
  });
});

describe('pickPreferredEntry', () => {
  const portable = { portable: true, downloadUrl: 'https://x.example/p' };
  const installer = { portable: false, downloadUrl: 'https://x.example/i' };
  const unusable = { downloadUrl: 'ftp://x.example/f' };

  it('prefers the first non-portable entry with a usable link', () => {
    expect(pickPreferredEntry([portable, installer])).toBe(installer);
  });

  it('takes the first portable entry when all usable ones are portable', () => {
    const second = { ...portable };
    expect(pickPreferredEntry([unusable, portable, second])).toBe(portable);
  });

  it('falls back to all entries when none has a usable link', () => {
    const alsoUnusable = { portable: 1, infoUrl: 'javascript:alert(1)' };
    expect(pickPreferredEntry([alsoUnusable, unusable])).toBe(unusable);
  });

  it.each([[0], [''], [null], [false], [undefined]])(
    'reads portable %j as not portable',
    (value) => {
      const entry = { portable: value, downloadUrl: 'https://x.example/a' };
      expect(pickPreferredEntry([portable, entry])).toBe(entry);
    },
  );

  it('answers null for no candidates', () => {
    expect(pickPreferredEntry([])).toBeNull();
  });
});

describe('selectPlatformEntry', () => {
  const linuxX64: PlatformEntry = {
    name: 'linux',
    arch: 'x64',
    downloadUrl: 'https://x.example/deb',
  };

  it('finds the exact platform and architecture across aliases and case', () => {
    const entry = { name: ' Linux ', arch: 'AMD64', infoUrl: 'https://x.example/notes' };
    expect(selectPlatformEntry([{ name: 'windows', arch: 'x64' }, entry], 'linux', 'x86_64')).toBe(
      entry,
    );
  });

  it('uses a universal build when the exact one has no usable link', () => {
    const exact = { name: 'linux', arch: 'x86_64', downloadUrl: 'ftp://x.example/a' };
    const universal = { name: 'linux', arch: 'universal', downloadUrl: 'https://x.example/u' };
    expect(selectPlatformEntry([exact, universal], 'linux', 'x86_64')).toBe(universal);
  });

  it('accepts "*" as universal but does not alias it', () => {
    const star = { name: 'linux', arch: ' * ', downloadUrl: 'https://x.example/s' };
    expect(selectPlatformEntry([star], 'linux', 'aarch64')).toBe(star);
  });

  it('prefers the exact build over a universal one', () => {
    const universal = { name: 'linux', arch: '*', downloadUrl: 'https://x.example/u' };
    expect(selectPlatformEntry([universal, linuxX64], 'linux', 'x86_64')).toBe(linuxX64);
  });

  it('prefers the non-portable of two usable exact builds', () => {
    const portable = { ...linuxX64, portable: true, downloadUrl: 'https://x.example/app' };
    expect(selectPlatformEntry([portable, linuxX64], 'linux', 'x86_64')).toBe(linuxX64);
  });

  it('answers the unusable exact entry when nothing better exists', () => {
    const exact = { name: 'linux', arch: 'x64', downloadUrl: 'data:,x' };
    expect(selectPlatformEntry([exact], 'linux', 'x86_64')).toBe(exact);
  });

  it('answers null for another platform or architecture only', () => {
    expect(selectPlatformEntry([linuxX64], 'windows', 'x86_64')).toBeNull();
    expect(selectPlatformEntry([linuxX64], 'linux', 'arm64')).toBeNull();
  });

  it.each([[undefined], [null], ['linux'], [{ name: 'linux' }]])(
    'answers null when platforms is %j',
    (platforms) => {
      expect(selectPlatformEntry(platforms, 'linux', 'x86_64')).toBeNull();
    },
  );

  it('skips entries that are not objects', () => {
    expect(selectPlatformEntry([null, 'linux', 7, linuxX64], 'linux', 'x86_64')).toBe(linuxX64);
  });
});
