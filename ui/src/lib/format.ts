// Human-readable sizes, durations and transfer rates for the statistics badges and the progress
// row. Units step by 1024; every rounding is to the nearest with ties going up. The digits are
// written the way the page's language writes them ("39,4 MB" in German); English when not told.

const BYTE_UNITS = ['B', 'KB', 'MB', 'GB', 'TB'] as const;
const LAST_UNIT = BYTE_UNITS.length - 1;

/** Moves the decimal point by `places` without the binary-fraction error of multiplying. */
function shift(value: number, places: number): number {
  const [mantissa, exponent = '0'] = String(value).split('e');
  return Number(`${mantissa}e${Number(exponent) + places}`);
}

/** Rounds to `decimals` places, ties upward (1.005 gives 1.01, unlike toFixed). */
function roundHalfUp(value: number, decimals: number): number {
  return shift(Math.round(shift(value, decimals)), -decimals);
}

const numberFormats = new Map<string, Intl.NumberFormat>();

/** `value`, already rounded, with exactly `decimals` places, in `locale`'s digits and marks. */
function digits(value: number, decimals: number, locale: string): string {
  const key = `${locale}:${decimals}`;
  let format = numberFormats.get(key);
  if (format === undefined) {
    format = new Intl.NumberFormat(locale, {
      minimumFractionDigits: decimals,
      maximumFractionDigits: decimals,
      // Sizes stay below 1024 in their unit; a separator there would only read as a decimal mark.
      useGrouping: false,
    });
    numberFormats.set(key, format);
  }
  return format.format(value);
}

/** A count in `locale`'s way, thousands grouped ("2.000" in German, "2,000" in English). */
export function formatCount(count: number, locale = 'en'): string {
  return new Intl.NumberFormat(locale).format(count);
}

function decimalsFor(value: number): number {
  let decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  if (decimals === 2 && roundHalfUp(value, 2) >= 10) decimals = 1;
  if (decimals === 1 && roundHalfUp(value, 1) >= 100) decimals = 0;
  return decimals;
}

export function formatBytes(bytes: number, locale = 'en'): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return '0 B';

  // Dividing stepwise rather than taking a logarithm keeps exact powers of 1024 in the right
  // unit (the logarithm of 1024^5 comes out a hair below 5).
  let unit = 0;
  let value = bytes;
  while (value >= 1024 && unit < LAST_UNIT) {
    value /= 1024;
    unit += 1;
  }

  if (unit === 0) {
    if (value < 1) {
      const rounded = roundHalfUp(value, 2);
      return rounded >= 1 ? '1 B' : `${digits(rounded, 2, locale)} B`;
    }
    const whole = roundHalfUp(value, 0);
    if (whole < 1024) return `${whole} B`;
    unit = 1;
    value = whole / 1024;
  }

  const decimals = decimalsFor(value);
  const rounded = roundHalfUp(value, decimals);
  if (rounded >= 1024 && unit < LAST_UNIT) {
    return `${digits(roundHalfUp(rounded / 1024, 2), 2, locale)} ${BYTE_UNITS[unit + 1]}`;
  }
  return `${digits(rounded, decimals, locale)} ${BYTE_UNITS[unit]}`;
}

export function formatDuration(ms: number, locale = 'en'): string {
  if (!Number.isFinite(ms) || ms < 0) return '0 ms';
  if (ms < 1) return '< 1 ms';

  const wholeMs = roundHalfUp(ms, 0);
  if (wholeMs < 1000) return `${wholeMs} ms`;

  if (ms < 60000) {
    const seconds = ms / 1000;
    const decimals = seconds < 10 ? 2 : 1;
    const rounded = roundHalfUp(seconds, decimals);
    if (rounded < 60) return `${digits(rounded, decimals, locale)} s`;
  }

  const totalSeconds = roundHalfUp(ms / 1000, 0);
  const minutes = Math.floor(totalSeconds / 60);
  return `${minutes}m ${totalSeconds - minutes * 60}s`;
}

/** Bytes per second, or null when either input gives no meaningful rate. */
export function formatRate(bytes: number, ms: number, locale = 'en'): string | null {
  if (!Number.isFinite(bytes) || !Number.isFinite(ms) || bytes <= 0 || ms <= 0) return null;
  return `${formatBytes((bytes * 1000) / ms, locale)}/s`;
}

/**
 * A time still to wait, in whole seconds rounded up (a wait of 0.2 s reads 1 s, never 0 s);
 * from a minute on as minutes and seconds like formatDuration. Not finite or not above 0: null.
 */
export function formatRemaining(ms: number): string | null {
  if (!Number.isFinite(ms) || ms <= 0) return null;
  const seconds = Math.ceil(ms / 1000);
  if (seconds < 60) return `${seconds} s`;
  const minutes = Math.floor(seconds / 60);
  return `${minutes}m ${seconds - minutes * 60}s`;
}
