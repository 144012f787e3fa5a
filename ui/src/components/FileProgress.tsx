import { Button, Group, Progress, Stack, Text } from '@mantine/core';
import { memo } from 'react';
import { formatBytes, formatRate, formatRemaining } from '../lib/format';
import { formatMessage } from '../lib/formatMessage';
import { useHashProgress } from '../state/hash';
import { useLocale } from '../state/settings';
import { type ProgressFrame, useProgressFrames } from './useProgressFrames';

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

// Reads the progress context alone, so a progress message re-renders this row and not the page;
// and the row itself draws only the frames useProgressFrames lets through.
export function FileProgress({ cancelling, onCancel, cancelLabel }: FileProgressProps) {
  const frame = useProgressFrames(useHashProgress());
  return (
    <ProgressRow
      frame={frame}
      cancelling={cancelling}
      onCancel={onCancel}
      cancelLabel={cancelLabel}
    />
  );
}

const TABULAR = { fontVariantNumeric: 'tabular-nums' } as const;

interface ProgressRowProps extends FileProgressProps {
  frame: ProgressFrame;
}

const ProgressRow = memo(function ProgressRow({
  frame,
  cancelling,
  onCancel,
  cancelLabel,
}: ProgressRowProps) {
  const { t } = useLocale();
  const { progress } = frame;
  const percentage = progress?.percentage ?? 0;
  const rate = frame.rate === null ? null : formatRate(frame.rate, 1000);
  const remaining = frame.remainingMs === null ? null : formatRemaining(frame.remainingMs);

  return (
    <Group align="center" gap={16} wrap="nowrap" data-testid="file-progress">
      <Stack gap={4} style={{ flex: 1 }}>
        {/* No width transition and no running animation: each frame is one still picture. */}
        <Progress.Root transitionDuration={0} data-testid="progress-bar">
          <Progress.Section
            value={Math.min(100, Math.max(0, percentage))}
            striped
            style={{ backgroundPosition: `${frame.stripeOffset}px 0` }}
          />
        </Progress.Root>
        {/* Figures of equal width, so the texts do not shift as the numbers change. */}
        <Group justify="space-between" wrap="nowrap" gap={12} style={TABULAR}>
          <Text size="xs" c="dimmed" data-testid="progress-bytes">
            {`${formatBytes(progress?.bytesProcessed ?? 0)} / ${formatBytes(progress?.totalBytes ?? 0)}`}
          </Text>
          <Group gap={12} wrap="nowrap">
            {rate !== null && (
              <Text size="xs" c="dimmed" data-testid="progress-rate">
                {rate}
              </Text>
            )}
            {remaining !== null && (
              <Text size="xs" c="dimmed" data-testid="progress-remaining">
                {formatMessage(t.progressRemaining, { x: remaining })}
              </Text>
            )}
            <Text size="xs" c="dimmed" data-testid="progress-percent">
              {`${percentLabel(progress?.percentage)}%`}
            </Text>
          </Group>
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
});
