import { describe, expect, it } from 'vitest';
import { fitPath } from './fitPath';

// Every character one unit wide, so a field of width w holds w characters.
const within = (width: number) => (text: string) => Array.from(text).length <= width;

describe('fitPath', () => {
  it.each([
    ['a path that fits stays whole', '/home/ann/a.txt', 40, '/home/ann/a.txt'],
    ['exactly the width', '/home/ann/a.txt', 15, '/home/ann/a.txt'],
    [
      'leading folders give way',
      '/home/ann/projects/2026/report.pdf',
      24,
      '/home/ann/pr…/report.pdf',
    ],
    ['only the name and the ellipsis', '/home/ann/projects/report.pdf', 12, '…/report.pdf'],
    [
      'a name wider than the field loses its middle',
      '/home/ann/a-very-long-name.tar.gz',
      12,
      'a-ver…tar.gz',
    ],
    ['a bare name too long', 'abcdefghij', 5, 'ab…ij'],
    ['nothing fits but the ellipsis', '/x/abcdef', 1, '…'],
    [
      'code points are never split',
      '/home/ann/😀😀😀😀😀😀/photo.jpg',
      23,
      '/home/ann/😀😀…/photo.jpg',
    ],
  ])('%s', (_name, path, width, shown) => {
    const result = fitPath(path, within(width));
    expect(result).toBe(shown);
    expect(Array.from(result).length).toBeLessThanOrEqual(Math.max(width, 1));
  });

  it('shows the file name whatever the path length', () => {
    const name = 'quarterly-report.pdf';
    for (const depth of [1, 5, 20, 60]) {
      const path = `${'/folder'.repeat(depth)}/${name}`;
      const shown = fitPath(path, within(40));
      expect(shown.endsWith(`/${name}`), shown).toBe(true);
      expect(Array.from(shown).length).toBeLessThanOrEqual(40);
    }
  });
});
