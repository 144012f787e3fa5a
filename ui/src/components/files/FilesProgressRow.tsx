import { Button, Group, Progress, Stack, Text } from '@mantine/core';
import type { FilesProgress } from '../../bridge/filesCommands';
import { formatBytes, formatDuration } from '../../lib/format';
import { formatMessage } from '../../lib/formatMessage';
import { useFilesProgress } from '../../state/files';
import { useLocale } from '../../state/settings';
import { percentLabel } from '../FileProgress';

export interface FilesProgressRowProps {
  cancelling: boolean;
  onCancel: () => void;
  /** Another run's progress (the verification's); the many-files run's when not given. */
  progress?: FilesProgress | null;
}

// Reads the progress context alone, so a progress message re-renders this row and not the table.
export function FilesProgressRow({ cancelling, onCancel, progress: given }: FilesProgressRowProps) {
  const { t } = useLocale();
  const filesProgress = useFilesProgress();
  const progress = given === undefined ? filesProgress : given;
  const percentage = progress?.percentage ?? 0;
  const rate =
    progress && progress.bytesPerSecond > 0 ? `${formatBytes(progress.bytesPerSecond)}/s` : '';
  const remaining =
    progress?.remainingMs != null
      ? formatMessage(t.filesTimeLeft, { x: formatDuration(progress.remainingMs) })
      : '';

  return (
    <Group align="center" gap={16} wrap="nowrap" data-testid="files-progress">
      <Stack gap={4} style={{ flex: 1 }}>
        <Progress
          value={Math.min(100, Math.max(0, percentage))}
          striped
          animated
          data-testid="files-progress-bar"
        />
        <Group justify="space-between" wrap="nowrap" gap={12}>
          <Text size="xs" c="dimmed" data-testid="files-progress-counts">
            {formatMessage(t.filesProgressFiles, {
              done: String(progress?.filesDone ?? 0),
              // Still counting while the walk goes on.
              total: `${progress?.filesTotal ?? 0}${progress?.listingDone === false ? '…' : ''}`,
            })}
            {` · ${formatBytes(progress?.bytesDone ?? 0)} / ${formatBytes(progress?.bytesTotal ?? 0)}`}
          </Text>
          <Text size="xs" c="dimmed" data-testid="files-progress-rate">
            {[rate, remaining, `${percentLabel(progress?.percentage)}%`]
              .filter((part) => part !== '')
              .join(' · ')}
          </Text>
        </Group>
      </Stack>
      <Button
        variant="default"
        onClick={onCancel}
        loading={cancelling}
        disabled={cancelling}
        data-testid="files-cancel-button"
      >
        {t.cancel}
      </Button>
    </Group>
  );
}
