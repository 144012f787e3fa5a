// Client wrappers of the signature commands: who signed a chosen file and the list its published
// digest comes from, and the keys of Tarnvell's own keyring (a key file described, then added;
// the keys listed; one removed). Paths go and come in their page form. Tarnvell never fetches a
// key: the user picks a key file they downloaded.

import { createChannel, invoke } from './native';

export type SignatureKind = 'openpgpDetached' | 'openpgpClearSigned' | 'signify' | 'minisign';

export type SignatureState =
  | 'good'
  | 'bad'
  | 'unknownKey'
  | 'expiredKey'
  | 'revokedKey'
  | 'expiredSignature'
  | 'error'
  | 'cancelled';

export interface SignatureCheck {
  kind: SignatureKind;
  state: SignatureState;
  signaturePath: string;
  signedPath: string;
  /** "Name <email>" (OpenPGP); a signify or minisign key's comment. */
  signer: string;
  /** 40 hexadecimal digits, or only a 16-digit key id when the key is unknown. */
  fingerprint: string;
  /** Seconds since 1970; 0 when unknown. */
  created: number;
  signatureCount: number;
  /** A clear-signed list had text outside its signed block, which was ignored. */
  textOutsideIgnored?: boolean;
  keyPath?: string;
  trustedComment?: string;
  error?: string;
}

export interface KeyDescription {
  format: 'openpgp' | 'signify' | 'minisign';
  fingerprint: string;
  userIds: string[];
  subkeys: string[];
  created: number;
  /** 0: never. */
  expires: number;
  expired: boolean;
  revoked: boolean;
}

export interface SignatureHalf {
  path: string;
  /** The list's file name, for the list half. */
  source?: string;
  checks: SignatureCheck[];
}

export type FileSignaturesMessage = ({ kind: 'list' } | { kind: 'file' }) & SignatureHalf;

export interface FileSignaturesAnswer {
  status: 'completed' | 'cancelled';
  file?: SignatureHalf;
  list?: SignatureHalf | null;
}

export function checkFileSignatures(
  filePath: string,
  withPublished: boolean,
  systemKeyrings: boolean,
  onResult: (message: FileSignaturesMessage) => void,
  calcId: number,
): Promise<FileSignaturesAnswer> {
  return invoke<FileSignaturesAnswer>('check_file_signatures', {
    filePath,
    withPublished,
    systemKeyrings,
    calcId,
    onResult: createChannel<FileSignaturesMessage>(onResult),
  });
}

export function cancelSignatureCheck(calcId?: number | null): Promise<unknown> {
  return invoke('cancel_signature_check', { calcId: calcId ?? null });
}

/** A key file from the open dialog; null when dismissed. */
export async function selectKeyFile(): Promise<string | null> {
  const answer = await invoke<unknown>('plugin:dialog|open', { multiple: false, directory: false });
  if (typeof answer === 'string') return answer;
  if (Array.isArray(answer) && typeof answer[0] === 'string') return answer[0];
  return null;
}

/** What a key file holds; nothing is added. */
export function describeKeyFile(keyPath: string): Promise<KeyDescription[]> {
  return invoke<KeyDescription[]>('describe_key_file', { keyPath });
}

/** Adds the file's keys when they are still those the user was shown. */
export function addKeyFile(keyPath: string, fingerprints: string[]): Promise<KeyDescription[]> {
  return invoke<KeyDescription[]>('add_key_file', { keyPath, fingerprints });
}

/** The keys added to Tarnvell's keyring. */
export function listKeys(): Promise<KeyDescription[]> {
  return invoke<KeyDescription[]>('list_keys', {});
}

export function removeKey(fingerprint: string): Promise<unknown> {
  return invoke('remove_key', { fingerprint });
}

/** A fingerprint in groups of four, as gpg prints it ("DF9B 9C49 ..."). */
export function groupFingerprint(fingerprint: string): string {
  return (
    fingerprint
      .replace(/\s+/g, '')
      .toUpperCase()
      .match(/.{1,4}/g) ?? []
  ).join(' ');
}

/** Whether a key (its primary fingerprint or a subkey's) is the one a signature names. */
export function keyMatches(key: KeyDescription, named: string): boolean {
  const wanted = named.replace(/\s+/g, '').toUpperCase();
  if (wanted === '') return false;
  return [key.fingerprint, ...key.subkeys].some((fingerprint) =>
    fingerprint.replace(/\s+/g, '').toUpperCase().endsWith(wanted),
  );
}
