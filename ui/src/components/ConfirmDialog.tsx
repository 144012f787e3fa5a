import { Button, Group, Modal, Text } from '@mantine/core';
import { useLocale } from '../state/settings';

export interface ConfirmDialogProps {
  opened: boolean;
  title: string;
  message: string;
  onConfirm?: () => void;
  onClose: () => void;
}

/** A yes/no question; only Yes confirms, every other way out just closes. */
export function ConfirmDialog({ opened, title, message, onConfirm, onClose }: ConfirmDialogProps) {
  const { t } = useLocale();
  const confirm = () => {
    onConfirm?.();
    onClose();
  };
  return (
    <Modal opened={opened} onClose={onClose} title={title} centered data-testid="confirm-dialog">
      <Text size="sm" mb="lg">
        {message}
      </Text>
      <Group justify="flex-end">
        <Button variant="default" onClick={onClose} data-testid="confirm-no">
          {t.no}
        </Button>
        <Button variant="filled" onClick={confirm} data-testid="confirm-yes">
          {t.yes}
        </Button>
      </Group>
    </Modal>
  );
}
