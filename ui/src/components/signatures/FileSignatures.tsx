// The File page's signature rows: whether the list its published digest comes from is signed and
// by whom, and the file's own detached signature (X.sig, X.asc, X.gpg beside it) when it has one.
// The check runs in the core as soon as a file is chosen, off the page's thread; choosing another
// file or leaving the page cancels it (gpg may be reading a whole disc image).

import { Stack, Text } from '@mantine/core';
import { useEffect, useRef, useState } from 'react';
import {
  cancelSignatureCheck,
  checkFileSignatures,
  type SignatureHalf,
} from '../../bridge/signatureCommands';
import { formatMessage } from '../../lib/formatMessage';
import { displayPath } from '../../lib/pagePath';
import { useLocale, useSettings } from '../../state/settings';
import { SignatureRow } from './SignatureRow';

interface Halves {
  path: string;
  list: SignatureHalf | null;
  file: SignatureHalf | null;
  done: boolean;
}

let lastCheckId = 0;

/** Larger than any id before it, as the core's registry wants. */
function nextCheckId(): number {
  lastCheckId = Math.max(lastCheckId + 1, Date.now() * 1000);
  return lastCheckId;
}

export function FileSignatures({ path }: { path: string | null }) {
  const { t } = useLocale();
  const { findPublishedDigest, systemKeyrings } = useSettings();
  const [halves, setHalves] = useState<Halves | null>(null);
  // A key added from a row checks the same file again.
  const [round, setRound] = useState(0);
  const running = useRef<number | null>(null);

  // biome-ignore lint/correctness/useExhaustiveDependencies: round only asks for the check again
  useEffect(() => {
    setHalves(null);
    if (path === null) return;
    const id = nextCheckId();
    running.current = id;
    setHalves({ path, list: null, file: null, done: false });
    const take = (update: (current: Halves) => Halves) =>
      setHalves((current) =>
        running.current === id && current !== null && current.path === path
          ? update(current)
          : current,
      );
    checkFileSignatures(
      path,
      findPublishedDigest,
      systemKeyrings,
      (message) =>
        take((current) =>
          message.kind === 'list' ? { ...current, list: message } : { ...current, file: message },
        ),
      id,
    ).then(
      (answer) => {
        if (answer.status !== 'completed') return;
        take(() => ({ path, list: answer.list ?? null, file: answer.file ?? null, done: true }));
      },
      () => take((current) => ({ ...current, done: true })),
    );
    return () => {
      if (running.current === id) running.current = null;
      void cancelSignatureCheck(id).catch(() => {
        // The check ended on its own.
      });
    };
  }, [path, findPublishedDigest, systemKeyrings, round]);

  if (halves === null) return null;
  const again = () => setRound((value) => value + 1);
  const fileSigned = halves.file !== null && halves.file.checks.length > 0;
  if (halves.done && halves.list === null && !fileSigned) return null;
  return (
    <Stack gap={8} data-testid="file-signatures">
      {!halves.done && (
        <Text size="xs" c="dimmed" data-testid="file-signatures-checking">
          {t.fileSignaturesChecking}
        </Text>
      )}
      {halves.list !== null && (
        <Stack gap={4}>
          <Text size="xs" fw={600} c="dimmed">
            {formatMessage(t.fileSignatureOfList, {
              x: displayPath(halves.list.source ?? halves.list.path),
            })}
          </Text>
          <SignatureRow
            checks={halves.list.checks}
            onKeyAdded={again}
            testId="file-list-signature"
          />
        </Stack>
      )}
      {fileSigned && halves.file !== null && (
        <Stack gap={4}>
          <Text size="xs" fw={600} c="dimmed">
            {t.fileSignatureOfFile}
          </Text>
          <SignatureRow checks={halves.file.checks} onKeyAdded={again} testId="file-signature" />
        </Stack>
      )}
    </Stack>
  );
}
