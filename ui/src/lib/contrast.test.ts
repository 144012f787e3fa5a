import { describe, expect, it } from 'vitest';
import { contrastRatio, parseHexColour, relativeLuminance } from './contrast';

describe('contrast', () => {
  // Reference values: the guidelines' own end points, and a mid grey whose ratio on white is
  // commonly quoted as 4.54:1 (#767676, the lightest grey that passes on white).
  it.each([
    ['#000000', '#ffffff', 21],
    ['#fff', '#fff', 1],
    ['#767676', '#ffffff', 4.54],
    ['#ffffff', '#767676', 4.54],
  ])('%s on %s is %s:1', (foreground, background, ratio) => {
    expect(contrastRatio(foreground, background)).toBeCloseTo(ratio, 2);
  });

  it('reads both hexadecimal forms, and refuses anything else', () => {
    expect(parseHexColour('#0af')).toEqual([0, 170, 255]);
    expect(parseHexColour('#00AAFF')).toEqual([0, 170, 255]);
    expect(relativeLuminance('#ffffff')).toBe(1);
    expect(() => parseHexColour('green')).toThrow('Not a colour');
    expect(() => parseHexColour('#12345')).toThrow('Not a colour');
  });
});
