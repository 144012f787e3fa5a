import { Button, Group, Progress, Stack, Text } from '@mantine/core';
import { formatBytes } from '../lib/format';
import { useHashProgress } from '../state/hash';

export interface FileProgressProps {
  cancelling: boolean;
  onCancel: () => void;
  cancelLabel: string;
}

/** The whole percentage shown beside the bar: 100 only once the core reports completion. */
export function percentLabel(percentage: number | undefined): number {
  const value = percentage ?? 0;
  if (!Number.isFinite(value)) return 0;
  if (value >= 100) return 100;
  return Math.min(99, Math.max(0, Math.floor(value)));
}

// Reads the progress context alone, so a progress message re-renders this row and not the page.
export function FileProgress({ cancelling, onCancel, cancelLabel }: FileProgressProps) {
  const progress = useHashProgress();
  const percentage = progress?.percentage ?? 0;

  return (
    <Group align="center" gap={16} wrap="nowrap" data-testid="file-progress">
      <Stack gap={4} style={{ flex: 1 }}>
        <Progress
          value={Math.min(100, Math.max(0, percentage))}
          striped
          animated
          data-testid="progress-bar"
        />
        <Group justify="space-between" wrap="nowrap">
          <Text size="xs" c="dimmed" data-testid="progress-bytes">
            {`${formatBytes(progress?.bytesProcessed ?? 0)} / ${formatBytes(progress?.totalBytes ?? 0)}`}
          </Text>
          <Text size="xs" c="dimmed" data-testid="progress-percent">
            {`${percentLabel(progress?.percentage)}%`}
          </Text>
        </Group>
      </Stack>
      <Button
        variant="default"
        onClick={onCancel}
        loading={cancelling}
        disabled={cancelling}
        data-testid="cancel-button"
      >
        {cancelLabel}
      </Button>
    </Group>
  );
}
