import { Alert, Text } from '@mantine/core';
import { IconInfoCircle } from '@tabler/icons-react';
import { formatMessage } from '../../lib/formatMessage';
import { displayPathOnOneLine } from '../../lib/pagePath';
import { useLocale } from '../../state/settings';

export interface ChecksumLeftOutProps {
  /** The entries a written list could not hold, in page form; at least one. */
  paths: string[];
  /** How many are named; the rest are counted. */
  shown: number;
}

/** Says which files a checksum list just written left out, so a short list is no surprise. */
export function ChecksumLeftOut({ paths, shown }: ChecksumLeftOutProps) {
  const { t } = useLocale();
  return (
    <Alert
      variant="light"
      color="orange"
      icon={<IconInfoCircle size={18} />}
      data-testid="checksum-left-out"
    >
      <Text size="sm">{formatMessage(t.checksumLeftOut, { x: paths.length })}</Text>
      {paths.slice(0, shown).map((path) => (
        <Text
          key={path}
          size="sm"
          ff="monospace"
          style={{ overflowWrap: 'anywhere' }}
          data-testid="checksum-left-out-name"
        >
          {displayPathOnOneLine(path)}
        </Text>
      ))}
      {paths.length > shown && (
        <Text size="sm" c="dimmed">
          {formatMessage(t.filesChosenMore, { x: paths.length - shown })}
        </Text>
      )}
    </Alert>
  );
}
