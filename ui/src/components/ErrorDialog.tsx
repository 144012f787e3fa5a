import { Button, Group, Modal, Stack, Text } from '@mantine/core';
import { ERROR_CAUSE_MESSAGES, errorCauseOf } from '../lib/errorCause';
import { useLocale } from '../state/settings';

export interface ErrorDialogProps {
  opened: boolean;
  title: string;
  message: string;
  onClose: () => void;
}

/**
 * The centred dialog every page shows its failures in; the kit's own ways of closing count.
 * A failure with a common cause (a missing file, a full disk, ...) is explained first in the
 * user's language; the message itself follows, untranslated, as the detail.
 */
export function ErrorDialog({ opened, title, message, onClose }: ErrorDialogProps) {
  const { t } = useLocale();
  const cause = errorCauseOf(message);
  return (
    <Modal opened={opened} onClose={onClose} title={title} centered data-testid="error-dialog">
      <Stack gap={6} mb="lg">
        {cause !== null && (
          <Text size="sm" data-testid="error-explanation">
            {t[ERROR_CAUSE_MESSAGES[cause]]}
          </Text>
        )}
        <Text
          size={cause === null ? 'sm' : 'xs'}
          c={cause === null ? undefined : 'dimmed'}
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
