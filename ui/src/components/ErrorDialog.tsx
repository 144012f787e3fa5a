import { Button, Group, Modal, Text } from '@mantine/core';
import { useLocale } from '../state/settings';

export interface ErrorDialogProps {
  opened: boolean;
  title: string;
  message: string;
  onClose: () => void;
}

/** The centred dialog every page shows its failures in; the kit's own ways of closing count. */
export function ErrorDialog({ opened, title, message, onClose }: ErrorDialogProps) {
  const { t } = useLocale();
  return (
    <Modal opened={opened} onClose={onClose} title={title} centered data-testid="error-dialog">
      <Text size="sm" mb="lg" style={{ overflowWrap: 'anywhere', whiteSpace: 'pre-wrap' }}>
        {message}
      </Text>
      <Group justify="flex-end">
        <Button onClick={onClose} data-testid="error-dialog-ok">
          {t.ok}
        </Button>
      </Group>
    </Modal>
  );
}
