import { describe, expect, it } from 'vitest';
import { checksumFormatsFor, proposedChecksumName } from './checksumFiles';

describe('checksumFormatsFor', () => {
  it.each([
    ['sha256', ['gnu', 'bsd']],
    ['blake3', ['gnu']],
    ['ripemd160', ['gnu', 'bsd']],
    ['crc32', ['gnu', 'bsd', 'sfv']],
    ['xxh364', ['gnu']],
    ['xxh64', ['gnu', 'bsd']],
    ['blake2b256', ['gnu', 'bsd']],
    ['crc32c', ['gnu', 'bsd']],
    ['cksum', ['cksum']],
    ['bsdsum', ['cksum']],
  ] as const)('%s can be saved as %j', (key, formats) => {
    expect(checksumFormatsFor(key)).toEqual(formats);
  });
});

describe('proposedChecksumName', () => {
  it.each([
    ['gnu', 'sha256', '/home/ann/photos', 'SHA256SUMS'],
    ['bsd', 'md5', '/home/ann/photos', 'MD5SUMS'],
    ['gnu', 'blake2b512', '/x', 'B2SUMS'],
    ['gnu', 'blake3', '/x', 'B3SUMS'],
    ['bsd', 'sha3512', '/x', 'SHA3-512SUMS'],
    ['gnu', 'crc16', '/x', 'CRC16SUMS'],
    ['sfv', 'crc32', '/home/ann/photos', 'photos.sfv'],
    ['sfv', 'crc32', '/', 'checksums.sfv'],
    ['gnu', 'blake2b256', '/x', 'B2SUMS'],
    ['bsd', 'xxh128', '/x', 'XXH128SUMS'],
    ['cksum', 'cksum', '/x', 'CKSUMS'],
    ['cksum', 'sysvsum', '/x', 'SYSVSUMS'],
  ] as const)('%s list of %s in %s is %s', (format, key, root, name) => {
    expect(proposedChecksumName(format, key, root)).toBe(name);
  });
});
