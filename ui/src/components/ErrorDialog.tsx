import { Button, Group, Modal, Stack, Text } from '@mantine/core';
import type { MessageKey } from '../i18n/messages';
import { ERROR_CAUSE_MESSAGES, errorCauseOf } from '../lib/errorCause';
import { useLocale } from '../state/settings';

export interface ErrorDialogProps {
  opened: boolean;
  title: string;
  message: string;
  onClose: () => void;
  /** The explanation when the message names no common cause; a general one if absent. */
  fallback?: MessageKey;
  /** A notice, not a failure: the message alone, with no explanation above it. */
  notice?: boolean;
}

/**
 * The centred dialog every page shows its failures in; the kit's own ways of closing count.
 * A failure is explained first in the user's language, by its cause when it has a common one (a
 * missing file, a full disk, ...); the message itself follows, untranslated, as the detail.
 */
export function ErrorDialog({
  opened,
  title,
  message,
  onClose,
  fallback,
  notice = false,
}: ErrorDialogProps) {
  const { t } = useLocale();
  const cause = errorCauseOf(message);
  const explanation =
    cause === null ? (fallback ?? 'errorCauseUnknown') : ERROR_CAUSE_MESSAGES[cause];
  return (
    <Modal opened={opened} onClose={onClose} title={title} centered data-testid="error-dialog">
      <Stack gap={6} mb="lg">
        {!notice && (
          <Text size="sm" data-testid="error-explanation">
            {t[explanation]}
          </Text>
        )}
        <Text
          size={notice ? 'sm' : 'xs'}
          c={notice ? undefined : 'dimmed'}
          style={{ overflowWrap: 'anywhere', whiteSpace: 'pre-wrap' }}
          data-testid="error-detail"
        >
          {message}
        </Text>
      </Stack>
      <Group justify="flex-end">
        <Button onClick={onClose} data-testid="error-dialog-ok">
          {t.ok}
        </Button>
      </Group>
    </Modal>
  );
}
