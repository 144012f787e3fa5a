import { describe, expect, it } from 'vitest';
import { contrastRatio } from '../lib/contrast';
import { DIGEST_BACKGROUNDS, MATCH_COLOURS, MONO_FONT_STACK, UI_FONT_STACK } from './theme';

describe('the theme', () => {
  it.each(['light', 'dark'] as const)(
    'keeps a matched digest at 4.5:1 or more on every background of the %s scheme',
    (scheme) => {
      for (const background of DIGEST_BACKGROUNDS[scheme]) {
        expect(contrastRatio(MATCH_COLOURS[scheme], background), background).toBeGreaterThanOrEqual(
          4.5,
        );
      }
    },
  );

  it('asks for the desktop font first, and for no Courier face among the monospace ones', () => {
    expect(UI_FONT_STACK.split(',')[0]).toBe('system-ui');
    expect(MONO_FONT_STACK).not.toMatch(/courier/i);
    expect(MONO_FONT_STACK.split(',').at(-1)?.trim()).toBe('monospace');
  });
});
