// Pure helpers behind the comparison box: normalizing a pasted hash, naming the algorithms whose
// digests have its length, and comparing it with a result list.

import {
  ALGORITHMS_BY_KEY,
  type AlgorithmEntry,
  type AlgorithmSelection,
  HEX_LENGTH_CANDIDATES,
} from './algorithms';
import { digestOfPaste } from './pastedDigest';

export interface HashResultLike {
  readonly type: string;
  readonly hash: string;
}

export interface HashAnalysis {
  trimmed: string;
  length: number;
  isValidHex: boolean;
  candidates: AlgorithmEntry[];
  disabledCandidates: AlgorithmEntry[];
  allCandidatesDisabled: boolean;
}

export interface HashComparison {
  matched: boolean;
  matchedTypes: string[];
  missingDisabledCandidates: AlgorithmEntry[];
  missingUncalculatedCandidates: AlgorithmEntry[];
  analysis: HashAnalysis;
}

/** The map may come from storage-era callers with extra or missing keys; only true counts. */
type SelectionLike = Partial<AlgorithmSelection> | Readonly<Record<string, boolean>>;

const HEX_ONLY = /^[0-9a-fA-F]+$/;
const PREFIX = /^0x/i;
const SEPARATORS = /[\s:]+/g;

function isEnabled(selection: SelectionLike, entry: AlgorithmEntry): boolean {
  return (selection as Record<string, boolean | undefined>)[entry.key] === true;
}

/**
 * Strips one leading "0x" and all white space and colons, but only when that leaves pure
 * hexadecimal; anything else comes back trimmed and otherwise as typed, so the user sees why it
 * does not match. Letter case is kept.
 *
 * A tagged digest or a checksum-file line gives its digest part instead, unless the separators
 * alone already make a digest of a known length: "d41d8cd9  8f00b204" is one grouped XXH3-64
 * value, not a CRC32 line naming a file "8f00b204".
 */
export function normalizeHashInput(input: string | null | undefined): string {
  const trimmed = (input ?? '').trim();
  if (trimmed === '') {
    return '';
  }
  const compact = trimmed.replace(PREFIX, '').replace(SEPARATORS, '');
  const compactIsHex = HEX_ONLY.test(compact);
  if (compactIsHex && HEX_LENGTH_CANDIDATES[compact.length] !== undefined) {
    return compact;
  }
  return digestOfPaste(trimmed) ?? (compactIsHex ? compact : trimmed);
}

export function analyzeHashInput(
  input: string | null | undefined,
  algorithms?: SelectionLike,
): HashAnalysis | null {
  const trimmed = normalizeHashInput(input);
  if (trimmed === '') {
    return null;
  }
  const isValidHex = HEX_ONLY.test(trimmed);
  const candidateKeys = isValidHex ? (HEX_LENGTH_CANDIDATES[trimmed.length] ?? []) : [];
  const candidates = candidateKeys.map((key) => ALGORITHMS_BY_KEY[key]);
  const disabledCandidates = algorithms
    ? candidates.filter((entry) => !isEnabled(algorithms, entry))
    : [];
  return {
    trimmed,
    length: trimmed.length,
    isValidHex,
    candidates,
    disabledCandidates,
    allCandidatesDisabled: candidates.length > 0 && disabledCandidates.length === candidates.length,
  };
}

export function compareHashes(
  results: readonly HashResultLike[] | null | undefined,
  input: string | null | undefined,
  algorithms?: SelectionLike,
): HashComparison | null {
  const analysis = analyzeHashInput(input, algorithms);
  if (analysis === null || !results || results.length === 0) {
    return null;
  }
  const expected = analysis.trimmed.toLowerCase();
  const matchedTypes = results
    .filter((result) => result.hash.toLowerCase() === expected)
    .map((result) => result.type);
  if (matchedTypes.length > 0) {
    return {
      matched: true,
      matchedTypes,
      missingDisabledCandidates: [],
      missingUncalculatedCandidates: [],
      analysis,
    };
  }
  const computedTypes = new Set(results.map((result) => result.type));
  const notComputed = analysis.candidates.filter((entry) => !computedTypes.has(entry.label));
  return {
    matched: false,
    matchedTypes: [],
    missingDisabledCandidates: algorithms
      ? notComputed.filter((entry) => !isEnabled(algorithms, entry))
      : [],
    missingUncalculatedCandidates: algorithms
      ? notComputed.filter((entry) => isEnabled(algorithms, entry))
      : [],
    analysis,
  };
}
