// Adding a key: the user picks a key file they downloaded, sees its fingerprints and user ids, and
// only then says whether to add it to Tarnvell's keyring. Nothing is fetched from the network.
// When a signature named the key it wants and the file does not hold it, the dialog says so.

import { Alert, Badge, Button, Code, Group, Modal, Stack, Text } from '@mantine/core';
import { IconKey } from '@tabler/icons-react';
import { useRef, useState } from 'react';
import { errorText } from '../../bridge/commands';
import {
  addKeyFile,
  describeKeyFile,
  groupFingerprint,
  type KeyDescription,
  keyMatches,
  selectKeyFile,
} from '../../bridge/signatureCommands';
import { displayPath } from '../../lib/pagePath';
import { useLocale } from '../../state/settings';
import { ErrorDialog } from '../ErrorDialog';
import { useMountedRef } from '../useMountedRef';

export interface AddKeyButtonProps {
  /** The fingerprint or key id an unknown signature names; the dialog checks the file holds it. */
  wanted?: string;
  onAdded: (added: KeyDescription[]) => void;
  label?: string;
}

interface Shown {
  path: string;
  keys: KeyDescription[];
}

export function KeyDescriptionRows({ keys }: { keys: KeyDescription[] }) {
  const { t } = useLocale();
  return (
    <Stack gap={8}>
      {keys.map((key) => (
        <Stack key={key.fingerprint} gap={2} data-testid="key-description">
          {key.userIds.map((userId) => (
            <Text key={userId} size="sm" fw={600} data-testid="key-user-id">
              {userId}
            </Text>
          ))}
          <Group gap={6}>
            <Code data-testid="key-fingerprint">{groupFingerprint(key.fingerprint)}</Code>
            {key.expired && (
              <Badge size="xs" color="orange" variant="light">
                {t.keyExpired}
              </Badge>
            )}
            {key.revoked && (
              <Badge size="xs" color="red" variant="light">
                {t.keyRevoked}
              </Badge>
            )}
          </Group>
        </Stack>
      ))}
    </Stack>
  );
}

export function AddKeyButton({ wanted, onAdded, label }: AddKeyButtonProps) {
  const { t } = useLocale();
  const mounted = useMountedRef();
  const busy = useRef(false);
  const [shown, setShown] = useState<Shown | null>(null);
  const [adding, setAdding] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const pick = () => {
    if (busy.current) return;
    busy.current = true;
    selectKeyFile()
      .then(async (path) => {
        if (path === null) return;
        const keys = await describeKeyFile(path);
        if (mounted.current) setShown({ path, keys });
      })
      .catch((reason: unknown) => {
        if (mounted.current) setError(errorText(reason));
      })
      .finally(() => {
        busy.current = false;
      });
  };

  const add = () => {
    if (shown === null || adding) return;
    setAdding(true);
    addKeyFile(
      shown.path,
      shown.keys.map((key) => key.fingerprint),
    )
      .then((added) => {
        if (!mounted.current) return;
        setShown(null);
        onAdded(added);
      })
      .catch((reason: unknown) => {
        if (mounted.current) setError(errorText(reason));
      })
      .finally(() => {
        if (mounted.current) setAdding(false);
      });
  };

  const holdsWanted =
    shown === null || wanted === undefined || shown.keys.some((key) => keyMatches(key, wanted));

  return (
    <>
      <Button
        size="xs"
        variant="light"
        leftSection={<IconKey size={14} />}
        onClick={pick}
        data-testid="add-key"
      >
        {label ?? t.addKeyFromFile}
      </Button>
      <Modal
        opened={shown !== null}
        onClose={() => setShown(null)}
        title={t.keyDialogTitle}
        centered
        size="lg"
        data-testid="key-dialog"
      >
        {shown !== null && (
          <Stack gap={12}>
            <Text size="xs" c="dimmed" style={{ overflowWrap: 'anywhere' }}>
              {displayPath(shown.path)}
            </Text>
            <KeyDescriptionRows keys={shown.keys} />
            {!holdsWanted && (
              <Alert color="orange" variant="light" data-testid="key-not-wanted">
                {t.keyDialogNotTheOne}
              </Alert>
            )}
            <Text size="sm">{t.keyDialogQuestion}</Text>
            <Group justify="flex-end">
              <Button variant="default" onClick={() => setShown(null)} data-testid="key-cancel">
                {t.cancel}
              </Button>
              <Button onClick={add} loading={adding} data-testid="key-confirm">
                {t.keyAdd}
              </Button>
            </Group>
          </Stack>
        )}
      </Modal>
      <ErrorDialog
        opened={error !== null}
        title={t.errorTitle}
        message={error ?? ''}
        onClose={() => setError(null)}
      />
    </>
  );
}
