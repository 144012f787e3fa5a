import { Badge } from '@mantine/core';
import { IconBolt, IconClock, IconFile } from '@tabler/icons-react';
import type { ReactNode } from 'react';
import { formatBytes, formatDuration, formatRate } from '../lib/format';
import { useLocale } from '../state/settings';

export interface RunStatsProps {
  /** The bytes the run read; its badge is left out when not given (a verification counts files). */
  totalBytes?: number;
  /** What the rate is worked out from; the run's own bytes when totalBytes is not shown. */
  rateBytes?: number;
  elapsedMs: number;
}

function StatBadge({
  icon,
  testId,
  children,
}: {
  icon: ReactNode;
  testId: string;
  children: ReactNode;
}) {
  return (
    <Badge color="gray" variant="light" tt="none" leftSection={icon} data-testid={testId}>
      {children}
    </Badge>
  );
}

/** The figures of a finished run: its size, its time and its rate, as badges in a row. */
export function RunStats({ totalBytes, rateBytes, elapsedMs }: RunStatsProps) {
  const { locale } = useLocale();
  const rate = formatRate(rateBytes ?? totalBytes ?? 0, elapsedMs, locale);
  return (
    <>
      {totalBytes !== undefined && (
        <StatBadge icon={<IconFile size={13} />} testId="stat-size">
          {formatBytes(totalBytes, locale)}
        </StatBadge>
      )}
      <StatBadge icon={<IconClock size={13} />} testId="stat-time">
        {formatDuration(elapsedMs, locale)}
      </StatBadge>
      {rate !== null && (
        <StatBadge icon={<IconBolt size={13} />} testId="stat-rate">
          {rate}
        </StatBadge>
      )}
    </>
  );
}
