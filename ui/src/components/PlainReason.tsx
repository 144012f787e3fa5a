import { Box, Text } from '@mantine/core';
import { ERROR_CAUSE_MESSAGES, errorCauseOf } from '../lib/errorCause';
import { useLocale } from '../state/settings';

export interface PlainReasonProps {
  /** The system's own words for why a file could not be read. */
  reason: string;
  testId?: string;
}

/**
 * Why one row of a table failed, in a cell: the explanation in the user's language on top and
 * the system's own words below as the detail. A reason of no known cause is shown as it is.
 */
export function PlainReason({ reason, testId }: PlainReasonProps) {
  const { t } = useLocale();
  const cause = errorCauseOf(reason);
  if (cause === null) {
    return (
      <Text size="xs" c="dimmed" truncate="end" title={reason} data-testid={testId}>
        {reason}
      </Text>
    );
  }
  const explanation = t[ERROR_CAUSE_MESSAGES[cause]];
  return (
    <Box title={`${explanation}\n${reason}`} data-testid={testId}>
      <Text size="xs" truncate="end" data-testid="plain-reason-explanation">
        {explanation}
      </Text>
      <Text size="xs" c="dimmed" truncate="end" data-testid="plain-reason-detail">
        {reason}
      </Text>
    </Box>
  );
}

/** Whether a reason takes two lines in a row. */
export function reasonIsExplained(reason: string | undefined): boolean {
  return reason !== undefined && errorCauseOf(reason) !== null;
}
