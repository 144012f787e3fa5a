import { Button, Group, Modal, Text } from '@mantine/core';
import { useRef } from 'react';
import { openUrl } from '../bridge/commands';
import { formatMessage } from '../lib/formatMessage';
import { failureText } from '../lib/update/failureText';
import type { UpdateInfo } from '../lib/update/fetchUpdateInfo';
import { useLocale } from '../state/settings';

export interface UpdateDialogProps {
  update: UpdateInfo | null;
  onClose: () => void;
  onError: (text: string) => void;
}

/** Offers a newer version's links; the links go to the system's handler, never followed here. */
export function UpdateDialog({ update, onClose, onError }: UpdateDialogProps) {
  const { t } = useLocale();
  // One flag for both link buttons, so a double click hands a link over once.
  const busy = useRef(false);
  // Keep showing the last offer while the dialog animates closed after `update` became null.
  const last = useRef<UpdateInfo | null>(null);
  if (update !== null) last.current = update;
  const shown = last.current;

  const opened = update?.updateAvailable === true;
  const downloadUrl = shown?.downloadUrl ?? null;
  const infoUrl = shown?.infoUrl ?? null;
  const hasLink = downloadUrl !== null || infoUrl !== null;

  const openInformation = async () => {
    if (busy.current || infoUrl === null) return;
    busy.current = true;
    try {
      await openUrl(infoUrl);
    } catch (failure) {
      onClose();
      onError(failureText(failure));
    } finally {
      busy.current = false;
    }
  };

  const openDownload = async () => {
    if (busy.current || downloadUrl === null) return;
    busy.current = true;
    try {
      await openUrl(downloadUrl);
    } catch (failure) {
      onError(failureText(failure));
    } finally {
      busy.current = false;
    }
    onClose();
  };

  return (
    <Modal
      opened={opened}
      onClose={onClose}
      title={t.updateAvailable}
      centered
      data-testid="update-dialog"
    >
      <Text size="sm" mb="lg">
        {formatMessage(t.newVersion, { x: shown?.version ?? '' })}
      </Text>
      <Group justify="flex-end">
        <Button
          variant={hasLink ? 'default' : 'filled'}
          onClick={onClose}
          data-testid="update-dismiss"
        >
          {hasLink ? t.cancel : t.ok}
        </Button>
        {infoUrl !== null && (
          <Button variant="light" onClick={openInformation} data-testid="update-information">
            {t.information}
          </Button>
        )}
        {downloadUrl !== null && (
          <Button variant="filled" onClick={openDownload} data-testid="update-download">
            {t.download}
          </Button>
        )}
      </Group>
    </Modal>
  );
}
