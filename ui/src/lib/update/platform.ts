// Choice of the published build that fits the running platform and processor architecture.

import { sanitizeUrl } from './sanitizeUrl';
import { toText } from './version';

/** One published build as the version service lists it; every member may be missing or odd. */
export interface PlatformEntry {
  name?: unknown;
  arch?: unknown;
  portable?: unknown;
  downloadUrl?: unknown;
  infoUrl?: unknown;
}

/** Architecture names as operating systems and build pipelines spell them, to canonical names. */
export const ARCH_ALIASES: Readonly<Record<string, string>> = Object.freeze({
  x86_64: 'x64',
  x64: 'x64',
  amd64: 'x64',
  aarch64: 'aarch64',
  arm64: 'aarch64',
  x86: 'x86',
  i386: 'x86',
  i686: 'x86',
  ia32: 'x86',
  arm: 'arm',
  armv7: 'arm',
  armhf: 'arm',
});

const UNIVERSAL_ARCHES = new Set(['universal', '*']);

function normalizeName(value: unknown): string {
  return toText(value).trim().toLowerCase();
}

export function normalizeArch(arch: unknown): string {
  const name = normalizeName(arch);
  // Own keys only: a service answering "constructor" must not reach Object.prototype.
  return Object.hasOwn(ARCH_ALIASES, name) ? (ARCH_ALIASES[name] ?? name) : name;
}

export function hasUsableLink(entry: PlatformEntry): boolean {
  return sanitizeUrl(entry.downloadUrl) !== null || sanitizeUrl(entry.infoUrl) !== null;
}

function isPortable(entry: PlatformEntry): boolean {
  return Boolean(entry.portable);
}

/** Prefers entries with a usable link, then installable over portable builds, in service order. */
export function pickPreferredEntry(candidates: readonly PlatformEntry[]): PlatformEntry | null {
  const usable = candidates.filter(hasUsableLink);
  const kept = usable.length > 0 ? usable : candidates;
  return kept.find((entry) => !isPortable(entry)) ?? kept[0] ?? null;
}

function isEntry(value: unknown): value is PlatformEntry {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * The build for this platform and architecture: an exact architecture match with a usable link,
 * else a universal build with one, else whichever matching entry exists (without a usable link).
 */
export function selectPlatformEntry(
  platforms: unknown,
  platform: unknown,
  arch: unknown,
): PlatformEntry | null {
  if (!Array.isArray(platforms)) return null;
  const platformName = normalizeName(platform);
  const archName = normalizeArch(arch);
  const forPlatform = platforms
    .filter(isEntry)
    .filter((entry) => normalizeName(entry.name) === platformName);

  const exact = pickPreferredEntry(
    forPlatform.filter((entry) => normalizeArch(entry.arch) === archName),
  );
  if (exact !== null && hasUsableLink(exact)) return exact;

  const universal = pickPreferredEntry(
    forPlatform.filter((entry) => UNIVERSAL_ARCHES.has(normalizeName(entry.arch))),
  );
  if (universal !== null && hasUsableLink(universal)) return universal;

  return exact ?? universal;
}
