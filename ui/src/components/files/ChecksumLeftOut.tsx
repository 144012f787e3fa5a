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

/** The first `shown` of some paths, one a line as they stand, and how many more there are. */
export function PathNames({
  paths,
  shown,
  testId,
}: {
  paths: string[];
  shown: number;
  testId: string;
}) {
  const { t } = useLocale();
  return (
    <>
      {paths.slice(0, shown).map((path) => (
        <Text
          key={path}
          size="sm"
          ff="monospace"
          style={{ overflowWrap: 'anywhere' }}
          data-testid={testId}
        >
          {displayPathOnOneLine(path)}
        </Text>
      ))}
      {paths.length > shown && (
        <Text size="sm" c="dimmed">
          {formatMessage(t.filesChosenMore, { x: paths.length - shown })}
        </Text>
      )}
    </>
  );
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
      <PathNames paths={paths} shown={shown} testId="checksum-left-out-name" />
    </Alert>
  );
}
