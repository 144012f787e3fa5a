import { afterEach, describe, expect, it, vi } from 'vitest';
import { FAILING_STORAGE, FakeStorage } from '../../../test-utils/storage';
import { DEFAULT_ALGORITHM_SELECTION } from '../../lib/algorithms';
import {
  DEFAULT_SETTINGS,
  loadAlgorithmSelection,
  loadFilesAlgorithms,
  loadSettings,
  readStoredBoolean,
  readStoredExportFormat,
  readStoredFileManagerAlgorithms,
  readStoredLocale,
  readStoredString,
  removeStoredValue,
  writeDefaultSettings,
  writeFilesAlgorithms,
  writeStoredValue,
} from './storage';

afterEach(() => {
  vi.restoreAllMocks();
  window.localStorage.clear();
});

describe('readStoredBoolean', () => {
  it.each([
    ['true', true, true],
    ['true', false, true],
    ['TRUE', true, false],
    ['True', true, false],
    ['1', true, false],
    ['yes', true, false],
    ['false', true, false],
    ['', true, false],
    [null, true, true],
    [null, false, false],
  ])('reads %j with fallback %j as %j', (stored, fallback, expected) => {
    const storage = new FakeStorage(stored === null ? {} : { autoUpdate: stored });
    expect(readStoredBoolean('autoUpdate', fallback, storage)).toBe(expected);
  });
});

describe('storage failures', () => {
  it('answer fallbacks and swallow writes', () => {
    expect(readStoredBoolean('autoUpdate', true, FAILING_STORAGE)).toBe(true);
    expect(readStoredString('locale', 'fallback', FAILING_STORAGE)).toBe('fallback');
    expect(() => writeStoredValue('autoUpdate', false, FAILING_STORAGE)).not.toThrow();
    expect(() => removeStoredValue('languageIndex', FAILING_STORAGE)).not.toThrow();
    expect(() => writeDefaultSettings(FAILING_STORAGE)).not.toThrow();
  });

  it('give every default when the store refuses access', () => {
    expect(loadSettings(FAILING_STORAGE)).toEqual(DEFAULT_SETTINGS);
    expect(loadAlgorithmSelection(FAILING_STORAGE)).toEqual(DEFAULT_ALGORITHM_SELECTION);
  });

  it('cover a local storage whose very lookup throws', () => {
    vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(loadSettings()).toEqual(DEFAULT_SETTINGS);
    expect(() => writeStoredValue('autoUpdate', false)).not.toThrow();
  });

  it('use the web view local storage by default', () => {
    writeStoredValue('uppercaseHashes', true);
    expect(window.localStorage.getItem('uppercaseHashes')).toBe('true');
    expect(loadSettings().uppercaseHashes).toBe(true);
  });
});

describe('readStoredLocale', () => {
  it.each([
    ['a supported code', { locale: 'de' }, 'de', { locale: 'de' }],
    ['nothing stored', {}, 'en', {}],
    ['an unknown code, kept in storage', { locale: 'xx' }, 'en', { locale: 'xx' }],
    ['a wrongly cased code', { locale: 'DE' }, 'en', { locale: 'DE' }],
    ['legacy index 3 migrated', { languageIndex: '3' }, 'fr', { locale: 'fr' }],
    ['legacy index 0 migrated', { languageIndex: '0' }, 'de', { locale: 'de' }],
    ['legacy index beyond the table', { languageIndex: '42' }, 'en', { locale: 'en' }],
    ['legacy index not a number', { languageIndex: 'abc' }, 'en', { locale: 'en' }],
    [
      'unknown code with a legacy index',
      { locale: 'xx', languageIndex: '5' },
      'ja',
      { locale: 'ja' },
    ],
    [
      'a valid code beside a legacy index',
      { locale: 'it', languageIndex: '3' },
      'it',
      { locale: 'it', languageIndex: '3' },
    ],
    ['an empty legacy index', { languageIndex: '' }, 'en', { languageIndex: '' }],
  ])('%s', (_name, initial: Record<string, string>, expected, after) => {
    const storage = new FakeStorage(initial);
    expect(readStoredLocale(storage)).toBe(expected);
    expect(storage.snapshot()).toEqual(after);
  });
});

describe('loadSettings', () => {
  it('reads every key and corrects nothing in storage', () => {
    const initial = {
      locale: 'xx',
      autoUpdate: 'yes',
      canDragDrop: 'false',
      showHeaderThemeButton: 'true',
      uppercaseHashes: 'true',
      exportFormat: 'pdf',
      autoCalculate: 'true',
      compactResults: 'false',
      systemKeyrings: 'true',
    };
    const storage = new FakeStorage(initial);
    expect(loadSettings(storage)).toEqual({
      locale: 'en',
      autoUpdate: false,
      canDragDrop: false,
      findPublishedDigest: true,
      showHeaderThemeButton: true,
      showHeaderLanguageButton: true,
      showPageHeaders: true,
      uppercaseHashes: true,
      exportFormat: 'csv',
      autoCalculate: true,
      compactResults: false,
      systemKeyrings: true,
      compareClipboard: false,
      fileManagerAlgorithms: ['sha256'],
    });
    expect(storage.snapshot()).toEqual(initial);
    expect(storage.writes).toEqual([]);
  });

  it.each(['csv', 'json', 'html', 'txt'])('keeps the export format %s', (format) => {
    expect(readStoredExportFormat(new FakeStorage({ exportFormat: format }))).toBe(format);
  });
});

describe('readStoredFileManagerAlgorithms', () => {
  it.each([
    ['nothing stored: SHA-256 alone', {}, ['sha256']],
    ['an empty text: none', { fileManagerAlgorithms: '' }, []],
    [
      'catalogue order, each once',
      { fileManagerAlgorithms: 'blake3,md5,sha256,md5' },
      ['sha256', 'blake3', 'md5'],
    ],
    [
      'unknown and miscased names dropped',
      { fileManagerAlgorithms: 'SHA256,whirlpool,crc32' },
      ['crc32'],
    ],
  ])('%s', (_name, stored: Record<string, string>, expected) => {
    expect(readStoredFileManagerAlgorithms(new FakeStorage(stored))).toEqual(expected);
  });

  it('reads what a write of the list stored', () => {
    const storage = new FakeStorage({});
    writeStoredValue('fileManagerAlgorithms', ['sha512', 'xxh364'], storage);
    expect(storage.getItem('fileManagerAlgorithms')).toBe('sha512,xxh364');
    expect(readStoredFileManagerAlgorithms(storage)).toEqual(['sha512', 'xxh364']);
  });
});

describe('loadAlgorithmSelection', () => {
  it('reads the bare algorithm keys over the defaults, in catalogue order', () => {
    const storage = new FakeStorage({ sha3256: 'true', md5: 'false', crc32: 'no' });
    const selection = loadAlgorithmSelection(storage);
    expect(Object.keys(selection)).toEqual(Object.keys(DEFAULT_ALGORITHM_SELECTION));
    expect(selection).toEqual({
      ...DEFAULT_ALGORITHM_SELECTION,
      sha3256: true,
      md5: false,
      crc32: false,
    });
  });
});

describe('the Many files algorithms', () => {
  it.each([
    ['nothing stored', {}, ['sha256']],
    [
      'keys in catalogue order',
      { filesAlgorithms: 'cksum,sha256,xxh64' },
      ['sha256', 'xxh64', 'cksum'],
    ],
    ['keys another version knows', { filesAlgorithms: 'frobnicate,md5' }, ['md5']],
    ['only unknown keys', { filesAlgorithms: 'frobnicate' }, ['sha256']],
    ['an empty choice', { filesAlgorithms: '' }, ['sha256']],
  ])('reads %s', (_name, stored: Record<string, string>, keys) => {
    expect(loadFilesAlgorithms(new FakeStorage(stored))).toEqual(keys);
  });

  it('writes the keys joined, and a failing store is no error', () => {
    const storage = new FakeStorage();
    writeFilesAlgorithms(['sha256', 'frobnicate', 'sm3'], storage);
    expect(storage.writes).toEqual([['filesAlgorithms', 'sha256,sm3']]);
    expect(loadFilesAlgorithms(FAILING_STORAGE)).toEqual(['sha256']);
    expect(() => writeFilesAlgorithms(['md5'], FAILING_STORAGE)).not.toThrow();
  });
});
