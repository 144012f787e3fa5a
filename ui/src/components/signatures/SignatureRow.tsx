// The signature row: who signed a checksum list or a file, in words. A good signature names its
// signer, the key's full fingerprint (grouped by four, copyable) and when it was made; a bad one
// is red and says that nothing it covers is confirmed; a key the user does not have shows the
// fingerprint the signature names and the way to add the key from a file. The checks come most
// telling first, so a bad signature is never below a good one.

import { ActionIcon, Alert, Code, Group, Stack, Text, Tooltip } from '@mantine/core';
import {
  IconAlertTriangle,
  IconCheck,
  IconCopy,
  IconKey,
  IconShieldCheck,
  IconShieldOff,
  IconShieldX,
} from '@tabler/icons-react';
import type { ReactNode } from 'react';
import {
  groupFingerprint,
  type KeyDescription,
  type SignatureCheck,
  type SignatureState,
} from '../../bridge/signatureCommands';
import type { MessageKey } from '../../i18n/messages';
import { writeClipboardText } from '../../lib/clipboard';
import { formatMessage } from '../../lib/formatMessage';
import { displayPath } from '../../lib/pagePath';
import { useLocale } from '../../state/settings';
import { useBriefSuccess } from '../useBriefSuccess';
import { AddKeyButton } from './AddKeyButton';

const LOOK: Record<SignatureState, { key: MessageKey; color: string; icon: ReactNode }> = {
  good: { key: 'signatureGood', color: 'green', icon: <IconShieldCheck size={18} /> },
  bad: { key: 'signatureBad', color: 'red', icon: <IconShieldX size={18} /> },
  unknownKey: { key: 'signatureUnknownKey', color: 'yellow', icon: <IconKey size={18} /> },
  expiredKey: {
    key: 'signatureExpiredKey',
    color: 'orange',
    icon: <IconAlertTriangle size={18} />,
  },
  revokedKey: { key: 'signatureRevokedKey', color: 'red', icon: <IconShieldX size={18} /> },
  expiredSignature: {
    key: 'signatureExpiredSignature',
    color: 'orange',
    icon: <IconAlertTriangle size={18} />,
  },
  error: { key: 'signatureError', color: 'gray', icon: <IconShieldOff size={18} /> },
  cancelled: { key: 'signatureError', color: 'gray', icon: <IconShieldOff size={18} /> },
};

/** The short form the summary uses: "DF9B 9C49 …", the fingerprint's first two groups. */
export function shortFingerprint(fingerprint: string): string {
  const groups = groupFingerprint(fingerprint).split(' ');
  return groups.length > 2 ? `${groups.slice(0, 2).join(' ')} …` : groups.join(' ');
}

function FingerprintCopy({ fingerprint }: { fingerprint: string }) {
  const { t } = useLocale();
  const grouped = groupFingerprint(fingerprint);
  const copy = useBriefSuccess(() => {
    // A clipboard that refuses leaves the fingerprint on screen to select by hand.
  });
  const copied = copy.isShown();
  return (
    <Group gap={4} wrap="nowrap">
      <Code data-testid="signature-fingerprint" style={{ userSelect: 'all' }}>
        {grouped}
      </Code>
      <Tooltip label={copied ? t.copied : t.copy} withArrow>
        <ActionIcon
          size="sm"
          variant="subtle"
          color={copied ? 'green' : 'gray'}
          aria-label={t.copy}
          onClick={() => copy.track(writeClipboardText(grouped))}
          data-testid="copy-fingerprint"
        >
          {copied ? <IconCheck size={14} /> : <IconCopy size={14} />}
        </ActionIcon>
      </Tooltip>
    </Group>
  );
}

export interface SignatureCheckRowProps {
  check: SignatureCheck;
  /** A key was added from a file: the caller checks again. */
  onKeyAdded?: (added: KeyDescription[]) => void;
}

export function SignatureCheckRow({ check, onKeyAdded }: SignatureCheckRowProps) {
  const { t, locale } = useLocale();
  const look = LOOK[check.state];
  const signer = check.signer === '' ? t.signatureNoName : check.signer;
  const headline = formatMessage(t[look.key], {
    signer,
    reason: check.error ?? '',
    file: displayPath(check.signedPath).split('/').pop() ?? '',
  });
  const made =
    check.created > 0
      ? new Date(check.created * 1000).toLocaleString(locale, {
          dateStyle: 'medium',
          timeStyle: 'short',
        })
      : null;
  return (
    <Alert
      variant={check.state === 'bad' ? 'filled' : 'light'}
      color={look.color}
      icon={look.icon}
      data-testid="signature-check"
      data-state={check.state}
    >
      <Stack gap={4}>
        <Text size="sm" fw={600} data-testid="signature-headline">
          {headline}
        </Text>
        {check.fingerprint !== '' && check.state !== 'bad' && (
          <FingerprintCopy fingerprint={check.fingerprint} />
        )}
        {made !== null && check.state !== 'bad' && (
          <Text size="xs" c="dimmed" data-testid="signature-made">
            {formatMessage(t.signatureMade, { date: made })}
          </Text>
        )}
        {check.textOutsideIgnored === true && (
          <Text size="xs" data-testid="signature-text-outside">
            {t.signatureTextOutside}
          </Text>
        )}
        <Text
          size="xs"
          c={check.state === 'bad' ? undefined : 'dimmed'}
          style={{ overflowWrap: 'anywhere' }}
        >
          {displayPath(check.signaturePath)}
        </Text>
        {check.state === 'unknownKey' && onKeyAdded !== undefined && (
          <Group>
            <AddKeyButton wanted={check.fingerprint} onAdded={onKeyAdded} />
          </Group>
        )}
      </Stack>
    </Alert>
  );
}

export interface SignatureRowProps {
  /** Null while unknown: nothing is shown. */
  checks: SignatureCheck[] | null;
  onKeyAdded?: (added: KeyDescription[]) => void;
  testId?: string;
}

/** Every signature found, or that none was: "not signed" is said too, it is half of the verdict. */
export function SignatureRow({ checks, onKeyAdded, testId = 'signature-row' }: SignatureRowProps) {
  const { t } = useLocale();
  if (checks === null) return null;
  return (
    <Stack gap={6} data-testid={testId} data-state={checks[0]?.state ?? 'unsigned'}>
      {checks.length === 0 ? (
        <Alert
          variant="light"
          color="gray"
          icon={<IconShieldOff size={18} />}
          data-testid="signature-none"
        >
          {t.signatureNone}
        </Alert>
      ) : (
        checks.map((check) => (
          <SignatureCheckRow
            key={`${check.signaturePath}\u0000${check.kind}`}
            check={check}
            onKeyAdded={onKeyAdded}
          />
        ))
      )}
    </Stack>
  );
}

/**
 * The summary's second half: from whom the list is ("list signed by Name (DF9B 9C49 …)"), that it
 * is not signed, or that its signature is bad or unconfirmed.
 */
export function listSignatureHalf(t: Record<MessageKey, string>, checks: SignatureCheck[]): string {
  const first = checks[0];
  if (first === undefined) return t.verifyListNotSigned;
  if (first.state === 'bad') return t.verifyListSignatureBad;
  if (first.state === 'good') {
    return formatMessage(t.verifyListSignedBy, {
      signer: first.signer === '' ? t.signatureNoName : first.signer,
      fingerprint: shortFingerprint(first.fingerprint),
    });
  }
  return t.verifyListSignatureUnconfirmed;
}
