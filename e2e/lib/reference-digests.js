// The digests the system's own tools give for a file, to hold the program's results against:
// coreutils, b3sum, OpenSSL and rhash, each named as the core names its results.
import { execFileSync } from 'node:child_process';

/** The default algorithm selection, in the order the core answers. */
export const DEFAULT_TYPES = [
  'SHA-224',
  'SHA-256',
  'SHA-384',
  'SHA-512',
  'BLAKE2b-512',
  'BLAKE2s-256',
  'BLAKE3',
  'MD4',
  'MD5',
  'SHA-1',
  'RIPEMD-160',
  'CRC32',
];

const firstWord = (output) => output.toString().trim().split(/\s+/)[0];
const tool =
  (command, ...args) =>
  (file) =>
    firstWord(execFileSync(command, [...args, file]));
const rhash = (option) => (file) =>
  firstWord(execFileSync('rhash', [option, `--printf=%x{${option.slice(2)}}`, file]));

// One tool for each algorithm of the default selection; each answers the hex digest of a file.
const REFERENCE_TOOLS = {
  'SHA-224': tool('sha224sum'),
  'SHA-256': tool('sha256sum'),
  'SHA-384': tool('sha384sum'),
  'SHA-512': tool('sha512sum'),
  'BLAKE2b-512': tool('b2sum'),
  'BLAKE2s-256': tool('openssl', 'dgst', '-blake2s256', '-r'),
  BLAKE3: tool('b3sum'),
  MD4: rhash('--md4'),
  MD5: tool('md5sum'),
  'SHA-1': tool('sha1sum'),
  'RIPEMD-160': rhash('--ripemd160'),
  CRC32: rhash('--crc32'),
};

/** The file's digests by the system's tools, as the core's {type, hash} rows in `types` order. */
export function referenceDigests(file, types) {
  return types.map((type) => {
    const compute = REFERENCE_TOOLS[type];
    if (!compute) throw new Error(`no reference tool for ${type}`);
    return { type, hash: compute(file).toLowerCase() };
  });
}
