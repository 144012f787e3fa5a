// Shortens a path to the width of its field while keeping the file's name in view: the leading
// folders give way first, replaced by an ellipsis in the middle ("/home/ann/…/2026/report.pdf");
// only a name wider than the field itself loses its own middle. Pure: the caller says what fits.

export const ELLIPSIS = '…';

/** The longest `n` in [low, high] for which `fits(n)` holds, `fits` being monotonic; low if none. */
function longest(low: number, high: number, fits: (n: number) => boolean): number {
  let best = low;
  let lo = low;
  let hi = high;
  while (lo <= hi) {
    const mid = Math.floor((lo + hi) / 2);
    if (fits(mid)) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

/**
 * The path as shown in a field where `fits` tells whether a text fits. Cuts between code points,
 * never inside one.
 */
export function fitPath(path: string, fits: (text: string) => boolean): string {
  if (fits(path)) return path;
  const chars = Array.from(path);
  const slash = chars.lastIndexOf('/');
  // The tail keeps its slash, so a shortened path still reads as one.
  const tail = slash > 0 ? chars.slice(slash).join('') : '';
  if (tail !== '' && fits(ELLIPSIS + tail)) {
    const kept = longest(0, slash - 1, (n) => fits(chars.slice(0, n).join('') + ELLIPSIS + tail));
    return chars.slice(0, kept).join('') + ELLIPSIS + tail;
  }
  // Not even the name fits: keep its start and, a little longer, its end with the extension.
  const name = chars.slice(slash + 1);
  const cut = (n: number) => {
    const end = Math.ceil(n / 2);
    return name.slice(0, n - end).join('') + ELLIPSIS + name.slice(name.length - end).join('');
  };
  return cut(longest(0, name.length - 1, (n) => fits(cut(n))));
}
