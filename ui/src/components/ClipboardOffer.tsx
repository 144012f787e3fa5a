import { Alert, Button, Group, Text } from '@mantine/core';
import { IconClipboardCheck } from '@tabler/icons-react';
import { useEffect, useState } from 'react';
import { HEX_LENGTH_CANDIDATES } from '../lib/algorithms';
import { canReadClipboard } from '../lib/clipboard';
import { normalizeHashInput } from '../lib/hashDetection';
import { useLocale, useSettings } from '../state/settings';

export interface ClipboardOfferProps {
  /** The expected hash as it stands; a clipboard holding the same digest offers nothing. */
  current: string;
  onUse: (digest: string) => void;
}

/** The digest a clipboard text holds, when it is one of a length some algorithm has. */
export function digestOnClipboard(text: string): string | null {
  const digest = normalizeHashInput(text);
  return /^[0-9a-fA-F]+$/.test(digest) && HEX_LENGTH_CANDIDATES[digest.length] !== undefined
    ? digest
    : null;
}

/**
 * When the user asked for it in Settings: each time the window gains focus, a digest found on the
 * clipboard is offered as the expected hash. It is only offered; the field changes on Use.
 */
export function ClipboardOffer({ current, onUse }: ClipboardOfferProps) {
  const { t } = useLocale();
  const { compareClipboard } = useSettings();
  const [offered, setOffered] = useState<string | null>(null);

  useEffect(() => {
    if (!compareClipboard || !canReadClipboard()) return;
    let wanted = true;
    const look = () => {
      navigator.clipboard.readText().then(
        (text) => {
          if (wanted) setOffered(digestOnClipboard(text));
        },
        () => {
          // A clipboard that cannot be read offers nothing.
        },
      );
    };
    window.addEventListener('focus', look);
    return () => {
      wanted = false;
      window.removeEventListener('focus', look);
    };
  }, [compareClipboard]);

  if (!compareClipboard || offered === null) return null;
  if (normalizeHashInput(current).toLowerCase() === offered.toLowerCase()) return null;
  return (
    <Alert
      variant="light"
      color="blue"
      icon={<IconClipboardCheck size={18} />}
      data-testid="clipboard-offer"
    >
      <Group justify="space-between" wrap="nowrap" gap={12}>
        <Text size="sm" style={{ overflowWrap: 'anywhere' }}>
          {t.clipboardOffer}
          <Text span ff="monospace" size="xs" display="block">
            {offered}
          </Text>
        </Text>
        <Group gap={8} wrap="nowrap">
          <Button size="xs" onClick={() => onUse(offered)} data-testid="clipboard-offer-use">
            {t.clipboardOfferUse}
          </Button>
          <Button
            size="xs"
            variant="default"
            onClick={() => setOffered(null)}
            data-testid="clipboard-offer-dismiss"
          >
            {t.clipboardOfferDismiss}
          </Button>
        </Group>
      </Group>
    </Alert>
  );
}
