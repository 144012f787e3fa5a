// The Settings page's signing keys: the keys added to Tarnvell's keyring, each removable, a way to
// add one from a file, and whether the keyrings the system's packages install count too.

import { Button, Checkbox, Group, Stack, Text } from '@mantine/core';
import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../../bridge/commands';
import { type KeyDescription, listKeys, removeKey } from '../../bridge/signatureCommands';
import { useSettings } from '../../state/settings';
import { ErrorDialog } from '../ErrorDialog';
import { useMountedRef } from '../useMountedRef';
import { AddKeyButton, KeyDescriptionRows } from './AddKeyButton';

export function KeysSection() {
  const { t, systemKeyrings, setSystemKeyrings } = useSettings();
  const mounted = useMountedRef();
  const [keys, setKeys] = useState<KeyDescription[] | null>(null);
  const [error, setError] = useState<string | null>(null);

  const reload = useCallback(() => {
    listKeys().then(
      (listed) => {
        if (mounted.current) setKeys(Array.isArray(listed) ? listed : []);
      },
      () => {
        // Without the list the section still adds keys; a refusal to add or remove says why.
        if (mounted.current) setKeys(null);
      },
    );
  }, [mounted]);

  useEffect(() => reload(), [reload]);

  const remove = (fingerprint: string) => {
    removeKey(fingerprint).then(reload, (reason: unknown) => {
      if (mounted.current) setError(errorText(reason));
    });
  };

  return (
    <Stack gap="sm" data-testid="keys-section">
      <Text size="sm" c="dimmed">
        {t.keysExplain}
      </Text>
      {keys !== null && keys.length === 0 && (
        <Text size="sm" data-testid="keys-none">
          {t.keysNone}
        </Text>
      )}
      {keys?.map((key) => (
        <Group key={key.fingerprint} justify="space-between" wrap="nowrap" data-testid="own-key">
          <KeyDescriptionRows keys={[key]} />
          <Button
            size="xs"
            variant="subtle"
            color="red"
            onClick={() => remove(key.fingerprint)}
            data-testid="remove-key"
          >
            {t.keyRemove}
          </Button>
        </Group>
      ))}
      <Group>
        <AddKeyButton onAdded={reload} />
      </Group>
      <Checkbox
        label={t.systemKeyrings}
        checked={systemKeyrings}
        onChange={(event) => setSystemKeyrings(event.currentTarget.checked)}
        data-testid="setting-systemKeyrings"
      />
      <ErrorDialog
        opened={error !== null}
        title={t.errorTitle}
        message={error ?? ''}
        onClose={() => setError(null)}
      />
    </Stack>
  );
}
