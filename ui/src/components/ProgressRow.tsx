import { Button, Group, Progress, Stack, Text } from '@mantine/core';
import { memo, useMemo } from 'react';
import type { HashProgress } from '../bridge/commands';
import type { FilesProgress } from '../bridge/filesCommands';
import { formatBytes, formatRate, formatRemaining } from '../lib/format';
import { formatMessage } from '../lib/formatMessage';
import { type SafeContext, useOptionalContext } from '../state/createSafeContext';
import { FilesProgressContext } from '../state/files/contexts';
import { HashProgressContext } from '../state/hash/contexts';
import { useLocale } from '../state/settings';
import { VerifyProgressContext } from '../state/verify/contexts';
import { type ProgressFrame, runProgressOf, useProgressFrames } from './useProgressFrames';

/** The run a progress row follows. */
export type ProgressRun = 'file' | 'files' | 'verify';

type RawProgress = HashProgress | FilesProgress;
type ProgressSource = SafeContext<HashProgress | null> | SafeContext<FilesProgress | null>;

// Each run's progress context, and the test ids the end-to-end tests know its row by. The
// verification is a run of the many-files task, so its row is known by the same ids.
const RUNS: Record<ProgressRun, { source: ProgressSource; row: string; cancel: string }> = {
  file: { source: HashProgressContext, row: 'file-progress', cancel: 'cancel-button' },
  files: { source: FilesProgressContext, row: 'files-progress', cancel: 'files-cancel-button' },
  verify: { source: VerifyProgressContext, row: 'files-progress', cancel: 'files-cancel-button' },
};

export interface ProgressRowProps {
  run: ProgressRun;
  cancelling: boolean;
  onCancel: () => void;
}

/** The whole percentage shown beside the bar: 100 only once the core reports completion. */
export function percentLabel(percentage: number | undefined): number {
  const value = percentage ?? 0;
  if (!Number.isFinite(value)) return 0;
  if (value >= 100) return 100;
  return Math.min(99, Math.max(0, Math.floor(value)));
}

/**
 * The progress of every run, with its cancel button. Reads the run's progress context alone, so a
 * progress message re-renders this row and not the page; and the row itself draws only the frames
 * useProgressFrames lets through, with the rate and time left the page measures itself.
 */
export function ProgressRow({ run, cancelling, onCancel }: ProgressRowProps) {
  const { source, row, cancel } = RUNS[run];
  const raw = useOptionalContext<RawProgress | null, null>(
    source as SafeContext<RawProgress | null>,
    null,
  );
  // One object per message: the frames tell a new message by its identity.
  const progress = useMemo(() => (raw === null ? null : runProgressOf(raw)), [raw]);
  const frame = useProgressFrames(progress);
  return (
    <ProgressFigures
      frame={frame}
      cancelling={cancelling}
      onCancel={onCancel}
      rowId={row}
      cancelId={cancel}
    />
  );
}

const TABULAR = { fontVariantNumeric: 'tabular-nums' } as const;

interface ProgressFiguresProps extends Omit<ProgressRowProps, 'run'> {
  frame: ProgressFrame;
  rowId: string;
  cancelId: string;
}

const ProgressFigures = memo(function ProgressFigures({
  frame,
  cancelling,
  onCancel,
  rowId,
  cancelId,
}: ProgressFiguresProps) {
  const { t, locale } = useLocale();
  const { progress } = frame;
  const percentage = progress?.percentage ?? 0;
  const files = progress?.files;
  const rate = frame.rate === null ? null : formatRate(frame.rate, 1000, locale);
  const remaining = frame.remainingMs === null ? null : formatRemaining(frame.remainingMs);

  return (
    <Group align="center" gap={16} wrap="nowrap" data-testid={rowId}>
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
          <Group gap={12} wrap="nowrap">
            {files !== undefined && (
              <Text size="xs" c="dimmed" data-testid="files-progress-counts">
                {formatMessage(t.filesProgressFiles, {
                  done: String(files.done),
                  // Still counting while the walk goes on.
                  total: `${files.total}${files.counting ? '…' : ''}`,
                })}
              </Text>
            )}
            <Text size="xs" c="dimmed" data-testid="progress-bytes">
              {`${formatBytes(progress?.bytesDone ?? 0, locale)} / ${formatBytes(progress?.bytesTotal ?? 0, locale)}`}
            </Text>
          </Group>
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
        data-testid={cancelId}
      >
        {t.cancel}
      </Button>
    </Group>
  );
});
