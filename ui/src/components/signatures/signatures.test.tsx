import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { type FakeCore, installFakeCore } from '../../../test-utils/fakeCore';
import { fireEvent, render, screen, waitFor } from '../../../test-utils/render';
import {
  groupFingerprint,
  type KeyDescription,
  keyMatches,
  type SignatureCheck,
} from '../../bridge/signatureCommands';
import { FileHashPage } from '../../pages/FileHashPage';
import { VerifyPage } from '../../pages/VerifyPage';

const A = 'a'.repeat(64);
const FINGERPRINT = 'DF9B9C49EAA929860E616E492F648A523CB43CB4';

let core: FakeCore;
let restore: () => void;

// jsdom lays nothing out; the table's scroller must have a height for rows to be drawn.
beforeAll(() => {
  const height = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'clientHeight');
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', {
    configurable: true,
    get: () => 600,
  });
  restore = () => {
    if (height) Object.defineProperty(HTMLElement.prototype, 'clientHeight', height);
  };
});
afterAll(() => restore());

beforeEach(() => {
  core = installFakeCore();
});

const check = (state: SignatureCheck['state'], extra: Partial<SignatureCheck> = {}) => ({
  kind: 'openpgpDetached',
  state,
  signaturePath: '/isos/SHA256SUMS.gpg',
  signedPath: '/isos/SHA256SUMS',
  signer: state === 'unknownKey' ? '' : 'Debian CD signing key <debian-cd@lists.debian.org>',
  fingerprint: state === 'unknownKey' ? '2F648A523CB43CB4' : FINGERPRINT,
  created: 1_700_000_000,
  signatureCount: 1,
  ...extra,
});

// Opens the list and lets its one entry check out OK, after the signatures `checks`.
async function verified(checks: unknown[]) {
  render(<VerifyPage />, { route: '/verify' });
  fireEvent.click(screen.getByTestId('choose-checksum-list'));
  await core.answer(core.last('plugin:dialog|open'), '/isos/SHA256SUMS');
  const call = core.last('verify_checksum_list');
  expect(call.args).toMatchObject({ listPath: '/isos/SHA256SUMS', systemKeyrings: false });
  core.send(call, 'onResult', { kind: 'signatures', checks });
  core.send(call, 'onResult', {
    kind: 'listed',
    list: '/isos/SHA256SUMS',
    folder: '/isos',
    offset: 0,
    entries: [
      {
        line: 1,
        path: 'x.iso',
        expected: A,
        format: 'gnu',
        source: 'name',
        candidates: ['SHA-256'],
      },
    ],
    unreadable: [],
  });
  core.send(call, 'onResult', {
    kind: 'verdicts',
    rows: [{ index: 0, verdict: 'ok', algorithm: 'SHA-256', actual: A }],
  });
  await core.answer(call, { status: 'completed', ok: 1, signatures: checks });
}

describe('the Verify page says both halves: intact, and from whom', () => {
  it.each([
    {
      name: 'a good signature',
      checks: [check('good')],
      state: 'good',
      headline: 'Good signature from Debian CD signing key <debian-cd@lists.debian.org>',
      summary: 'List signed by Debian CD signing key <debian-cd@lists.debian.org> (DF9B 9C49 …)',
    },
    {
      name: 'no signature',
      checks: [],
      state: 'unsigned',
      headline: null,
      summary: 'List not signed',
    },
    {
      name: 'a key the user does not have',
      checks: [check('unknownKey')],
      state: 'unknownKey',
      headline: 'Signed with a key you do not have',
      summary: 'List signature not confirmed',
    },
    {
      name: 'a revoked key',
      checks: [check('revokedKey')],
      state: 'revokedKey',
      headline: 'but the key has been revoked',
      summary: 'List signature not confirmed',
    },
  ])('$name', async ({ checks, state, headline, summary }) => {
    await verified(checks);
    expect(screen.getByTestId('verify-signature')).toHaveAttribute('data-state', state);
    if (headline !== null) {
      expect(screen.getByTestId('signature-headline')).toHaveTextContent(headline);
      expect(screen.getByTestId('signature-fingerprint')).toHaveTextContent(
        groupFingerprint(checks[0]?.fingerprint ?? ''),
      );
    } else {
      expect(screen.getByTestId('signature-none')).toBeInTheDocument();
    }
    expect(screen.getByTestId('verify-all-good')).toHaveTextContent(summary);
    expect(screen.queryByTestId('verify-untrusted')).toBeNull();
  });

  it('never presents a list with a bad signature as confirming anything', async () => {
    await verified([check('bad'), check('good', { signaturePath: '/isos/SHA256SUMS.asc' })]);
    expect(screen.getByTestId('verify-signature')).toHaveAttribute('data-state', 'bad');
    expect(screen.getAllByTestId('signature-check')[0]).toHaveTextContent(
      'BAD signature: SHA256SUMS was changed after it was signed',
    );
    expect(screen.queryByTestId('verify-all-good')).toBeNull();
    expect(screen.getByTestId('verify-untrusted')).toHaveTextContent(
      'these matches confirm nothing',
    );
  });

  it('says that text outside a clear-signed block was ignored', async () => {
    await verified([
      check('good', {
        kind: 'openpgpClearSigned',
        signaturePath: '/isos/SHA256SUMS',
        textOutsideIgnored: true,
      }),
    ]);
    expect(screen.getByTestId('signature-text-outside')).toHaveTextContent(
      'only the signed text counts as the list',
    );
  });

  it('adds the key an unknown signature names from a file, then checks again', async () => {
    await verified([check('unknownKey')]);
    fireEvent.click(screen.getByTestId('add-key'));
    await core.answer(core.last('plugin:dialog|open'), '/downloads/debian-cd.asc');
    const describe = core.last('describe_key_file');
    expect(describe.args).toEqual({ keyPath: '/downloads/debian-cd.asc' });
    const key: KeyDescription = {
      format: 'openpgp',
      fingerprint: FINGERPRINT,
      userIds: ['Debian CD signing key <debian-cd@lists.debian.org>'],
      subkeys: [],
      created: 1,
      expires: 0,
      expired: false,
      revoked: false,
    };
    await core.answer(describe, [key]);
    expect(await screen.findByTestId('key-dialog')).toHaveTextContent('DF9B 9C49 EAA9 2986');
    expect(screen.queryByTestId('key-not-wanted')).toBeNull();
    const before = core.count('verify_checksum_list');
    fireEvent.click(screen.getByTestId('key-confirm'));
    const add = core.last('add_key_file');
    expect(add.args).toEqual({ keyPath: '/downloads/debian-cd.asc', fingerprints: [FINGERPRINT] });
    await core.answer(add, [key]);
    await waitFor(() => expect(core.count('verify_checksum_list')).toBe(before + 1));
  });
});

describe('the File page', () => {
  it('shows the signature of the list its digest comes from and of the file itself', async () => {
    render(<FileHashPage />, { route: '/file' });
    fireEvent.click(screen.getByTestId('select-file'));
    await core.answer(core.last('plugin:dialog|open'), '/isos/x.iso');
    const call = core.last('check_file_signatures');
    expect(call.args).toMatchObject({
      filePath: '/isos/x.iso',
      withPublished: true,
      systemKeyrings: false,
    });
    expect(screen.getByTestId('file-signatures-checking')).toBeInTheDocument();
    const list = { path: '/isos/SHA256SUMS', source: 'SHA256SUMS', checks: [check('good')] };
    const file = {
      path: '/isos/x.iso',
      checks: [check('bad', { signaturePath: '/isos/x.iso.sig', signedPath: '/isos/x.iso' })],
    };
    core.send(call, 'onResult', { kind: 'list', ...list });
    await core.answer(call, { status: 'completed', list, file });
    expect(screen.queryByTestId('file-signatures-checking')).toBeNull();
    expect(screen.getByTestId('file-list-signature')).toHaveAttribute('data-state', 'good');
    expect(screen.getByTestId('file-signature')).toHaveAttribute('data-state', 'bad');
  });
});

describe('fingerprints', () => {
  it.each([
    [
      'df9b9c49eaa929860e616e492f648a523cb43cb4',
      'DF9B 9C49 EAA9 2986 0E61 6E49 2F64 8A52 3CB4 3CB4',
    ],
    ['2F64 8A52  3CB4 3CB4', '2F64 8A52 3CB4 3CB4'],
    ['', ''],
  ])('%s is grouped as %s', (fingerprint, grouped) => {
    expect(groupFingerprint(fingerprint)).toBe(grouped);
  });

  it.each([
    { named: FINGERPRINT, matches: true },
    { named: '2f648a523cb43cb4', matches: true },
    { named: 'AAAAAAAAAAAAAAAA', matches: false },
    { named: '1111111111111111', matches: true },
    { named: '', matches: false },
  ])('a key matches the key id $named: $matches', ({ named, matches }) => {
    const key = {
      format: 'openpgp' as const,
      fingerprint: FINGERPRINT,
      userIds: [],
      subkeys: ['99991111111111111111111111111111111111111111'.slice(0, 40)],
      created: 0,
      expires: 0,
      expired: false,
      revoked: false,
    };
    expect(keyMatches(key, named)).toBe(matches);
  });
});
