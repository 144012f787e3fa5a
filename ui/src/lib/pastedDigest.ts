// The digest inside what people paste into the comparison box: a digest tagged with its
// algorithm ("sha256:HEX"), or one line of a checksum file, in the two-space form checksum tools
// write ("HEX  name", "HEX *name", with a leading backslash when the name was escaped) or in the
// tagged form ("SHA256 (name) = HEX"). Pure: no state, no storage.

import { ALL_ALGORITHMS } from './algorithms';

/** Algorithm names as tools spell them, reduced to lower-case letters and digits. */
const squeeze = (name: string) => name.toLowerCase().replace(/[^a-z0-9]/g, '');

// The catalogue's own keys and labels, plus the spellings other tools use for the same digests
// ("SHA2-256" in OpenSSL, "blake2b" and "xxh3" without their sizes, "rmd160").
const ALGORITHM_TAGS: ReadonlySet<string> = new Set([
  ...ALL_ALGORITHMS.flatMap((entry) => [squeeze(entry.key), squeeze(entry.label)]),
  ...['sha2224', 'sha2256', 'sha2384', 'sha2512'],
  ...['blake2b', 'blake2s', 'xxh3', 'rmd160', 'ripemd'],
]);

// "sha256:HEX", "SHA-256: HEX". Only an algorithm's name counts as a tag, so that a value in
// colon-separated bytes is never mistaken for one.
const TAGGED = /^([A-Za-z][A-Za-z0-9_/-]*)[ \t]*:[ \t]*([0-9a-fA-F]+)$/;
// One line of a checksum file as `sha256sum` and its kin write it: the digest, a blank, then a
// blank (text mode) or an asterisk (binary mode), then the name.
const CHECKSUM_LINE = /^\\?([0-9a-fA-F]+) [ *][^\r\n]+$/;
// "SHA256 (name) = HEX" as `sha256sum --tag` and BSD tools write it, or "SHA2-256(name)= HEX"
// as OpenSSL does. The name may itself hold parentheses, so the last ") =" ends it.
const TAGGED_LINE = /^\\?[A-Za-z0-9][A-Za-z0-9_/-]* ?\([^\r\n]*\) ?= ?([0-9a-fA-F]+)$/;

/**
 * The digest part of a pasted text in one of the forms above (surrounding white space allowed),
 * or null when the text is in none of them. Letter case is kept.
 */
export function digestOfPaste(text: string): string | null {
  const trimmed = text.trim();
  const tagged = TAGGED.exec(trimmed);
  if (tagged !== null) {
    const [, tag = '', digest = ''] = tagged;
    return ALGORITHM_TAGS.has(squeeze(tag)) ? digest : null;
  }
  const line = CHECKSUM_LINE.exec(trimmed) ?? TAGGED_LINE.exec(trimmed);
  return line?.[1] ?? null;
}
