import { describe, expect, it } from 'vitest';
import { comparePrerelease, isNewerVersion, parseVersion } from './version';

describe('parseVersion', () => {
  it.each([
    ['3.0.1', [3, 0, 1], null],
    ['  v3.0.1  ', [3, 0, 1], null],
    ['V2.5', [2, 5], null],
    ['3.0.0+build.7', [3, 0, 0], null],
    ['3.0.0-rc.1+build-5', [3, 0, 0], 'rc.1'],
    ['3.0.0+build-5', [3, 0, 0], null],
    ['3.0.0-', [3, 0, 0], ''],
    ['3..1', [3, 0, 1], null],
    ['3.x', [3, 0], null],
    ['3.1rc', [3, 1], null],
    ['', [0], null],
  ])('reads %j', (text, core, prerelease) => {
    expect(parseVersion(text)).toEqual({ core, prerelease });
  });

  it('reads null and non-text values', () => {
    expect(parseVersion(null)).toEqual({ core: [0], prerelease: null });
    expect(parseVersion(3)).toEqual({ core: [3], prerelease: null });
  });
});

describe('isNewerVersion', () => {
  // Running version, service version, newer?
  it.each([
    ['3.0.0', 'v3.0.1', true],
    ['3.0.0', '3.0', false],
    ['3.0.0', '3.0.0+build.7', false],
    ['3.0.0', '3.0.1-beta', true],
    ['3.0.0', '3.0.0-rc.1', false],
    ['3.0.0-rc.1', '3.0.0', true],
    ['3.0.0-beta.2', '3.0.0-beta.10', true],
    ['3.0.0-beta.10', '3.0.0-beta.2', false],
    ['3.0.0-alpha.5', '3.0.0-beta.1', true],
    ['3.0.0-rc.1', '3.0.0-rc.1.1', true],
    ['3.0.0-1', '3.0.0-rc', true],
    ['3.0.0', '3.x.0', false],
    ['3.0.0', '3.0.0', false],
    ['3.0.0', '3.0.0.1', true],
    ['3.0.0.1', '3.0.0', false],
    ['3.0.0', '2.99.99', false],
    ['3.9.0', '3.10.0', true],
    ['3.0.0', '10.0.0', true],
    ['3.0.0-', '3.0.0', false],
    ['3.0.0', '3.0.0-', false],
    // The SemVer 2.0.0 precedence chain, each step newer than the one before.
    ['1.0.0-alpha', '1.0.0-alpha.1', true],
    ['1.0.0-alpha.1', '1.0.0-alpha.beta', true],
    ['1.0.0-alpha.beta', '1.0.0-beta', true],
    ['1.0.0-beta', '1.0.0-beta.2', true],
    ['1.0.0-beta.2', '1.0.0-beta.11', true],
    ['1.0.0-beta.11', '1.0.0-rc.1', true],
    ['1.0.0-rc.1', '1.0.0', true],
    ['1.0.0', '1.0.0-alpha', false],
    ['1.0.0-beta', '1.0.0-alpha', false],
  ])('running %s, service %s: %s', (current, candidate, expected) => {
    expect(isNewerVersion(current, candidate)).toBe(expected);
  });
});

describe('comparePrerelease', () => {
  it.each([
    [null, null, 0],
    ['rc.1', 'rc.1', 0],
    [null, 'rc', -1],
    ['', 'rc', -1],
    ['rc', null, 1],
    ['rc', '', 1],
    // Numeric identifiers that are equal in value end the walk as equal.
    ['01', '1', 0],
    ['1.a', '01.b', 0],
    ['2', '10', 1],
    ['10', '2', -1],
    ['1', 'alpha', 1],
    ['alpha', '1', -1],
    ['alpha', 'alpha.1', 1],
    ['alpha.1', 'alpha', -1],
    ['Beta', 'alpha', 1],
    ['beta', 'alpha', -1],
    // Beyond the exact range of doubles.
    ['12345678901234567890', '12345678901234567891', 1],
  ])('a=%j b=%j -> sign %d', (a, b, sign) => {
    expect(Math.sign(comparePrerelease(a, b))).toBe(sign);
  });
});
