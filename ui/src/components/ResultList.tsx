import {
  ActionIcon,
  Alert,
  Box,
  Button,
  Card,
  Group,
  Stack,
  Text,
  Title,
  Tooltip,
} from '@mantine/core';
import {
  IconCheck,
  IconCopy,
  IconLayoutCards,
  IconLetterCaseLower,
  IconLetterCaseUpper,
  IconList,
  IconX,
} from '@tabler/icons-react';
import { useMemo } from 'react';
import type { HashResult } from '../bridge/commands';
import { writeClipboardText } from '../lib/clipboard';
import { formatHashLines } from '../lib/formatHash';
import { formatMessage } from '../lib/formatMessage';
import { compareHashes } from '../lib/hashDetection';
import { useHashAlgorithms } from '../state/hash';
import { useHashDisplay, useLocale, useSettingsActions } from '../state/settings';
import { HashResultCard } from './HashResultCard';
import { HashResultRow } from './HashResultRow';
import { RunStats } from './RunStats';
import { useBriefSuccess } from './useBriefSuccess';

export interface HashStats {
  totalBytes: number;
  elapsedMs: number;
}

export interface ResultListProps {
  hashes: readonly HashResult[] | null;
  compareHash: string | null;
  stats?: HashStats | null;
  /** The checksum list the expected digest was read from, with the algorithms it may be. */
  expectedFrom?: { source: string; candidates: readonly string[] } | null;
  onError: (message: string) => void;
}

/**
 * The one algorithm a failed comparison was made with, when that is known: the list's own, or
 * the only algorithm of the digest's length that was computed. Null when several could be meant.
 */
function comparedAlgorithm(
  hashes: readonly HashResult[],
  enabledCandidates: readonly string[],
  listCandidates: readonly string[] | undefined,
): string | null {
  const computed = new Set(hashes.map((result) => result.type));
  if (listCandidates !== undefined) {
    const fitting = listCandidates.filter((label) => computed.has(label));
    return fitting.length === 1 ? (fitting[0] ?? null) : null;
  }
  const only = enabledCandidates.length === 1 ? enabledCandidates[0] : undefined;
  return only !== undefined && computed.has(only) ? only : null;
}

const joinLabels = (entries: readonly { label: string }[]) =>
  entries.map((entry) => entry.label).join(', ');

export function ResultList({ hashes, compareHash, stats, expectedFrom, onError }: ResultListProps) {
  const { t } = useLocale();
  const { uppercaseHashes, compactResults } = useHashDisplay();
  const { setUppercaseHashes, setCompactResults } = useSettingsActions();
  const { algorithms } = useHashAlgorithms();
  // The success look belongs to the list that was copied, so a new calculation ends it at once.
  const copyFeedback = useBriefSuccess(onError);

  const comparison = useMemo(
    () => compareHashes(hashes, compareHash, algorithms),
    [hashes, compareHash, algorithms],
  );
  const matchedTypes = useMemo(() => new Set(comparison?.matchedTypes ?? []), [comparison]);

  if (hashes === null || hashes.length === 0) return null;
  const compared =
    comparison !== null && !comparison.matched
      ? comparedAlgorithm(
          hashes,
          comparison.analysis.candidates
            .filter((entry) => !comparison.analysis.disabledCandidates.includes(entry))
            .map((entry) => entry.label),
          expectedFrom?.candidates,
        )
      : null;

  const copyAll = () =>
    copyFeedback.track(writeClipboardText(formatHashLines(hashes, uppercaseHashes)), hashes);
  const copiedAll = copyFeedback.isShown(hashes);

  return (
    <Box mt={10} data-testid="result-list">
      <Group justify="space-between" align="center" gap={10} mb={12}>
        <Group gap={10} align="center">
          <Title order={4}>{t.output}</Title>
          {stats && <RunStats totalBytes={stats.totalBytes} elapsedMs={stats.elapsedMs} />}
        </Group>
        <Group gap={10} align="center">
          <Tooltip label={t.compactResults} withArrow>
            <ActionIcon
              size={30}
              variant={compactResults ? 'light' : 'default'}
              aria-label={t.compactResults}
              aria-pressed={compactResults}
              onClick={() => setCompactResults(!compactResults)}
              data-testid="compact-toggle"
            >
              {compactResults ? <IconList size={16} /> : <IconLayoutCards size={16} />}
            </ActionIcon>
          </Tooltip>
          <Tooltip label={t.uppercaseHashes} withArrow>
            <ActionIcon
              size={30}
              variant={uppercaseHashes ? 'light' : 'default'}
              aria-label={t.uppercaseHashes}
              aria-pressed={uppercaseHashes}
              onClick={() => setUppercaseHashes(!uppercaseHashes)}
              data-testid="uppercase-toggle"
            >
              {uppercaseHashes ? (
                <IconLetterCaseUpper size={16} />
              ) : (
                <IconLetterCaseLower size={16} />
              )}
            </ActionIcon>
          </Tooltip>
          <Button
            size="xs"
            variant={copiedAll ? 'light' : 'default'}
            color={copiedAll ? 'green' : undefined}
            leftSection={copiedAll ? <IconCheck size={14} /> : <IconCopy size={14} />}
            onClick={copyAll}
            data-testid="copy-all"
            data-copied={copiedAll || undefined}
          >
            {copiedAll ? t.copied : t.copyAll}
          </Button>
        </Group>
      </Group>
      {comparison !== null &&
        (comparison.matched ? (
          <Alert
            variant="light"
            color="green"
            icon={<IconCheck size={18} />}
            mb={12}
            data-testid="verdict"
            data-matched="true"
          >
            {formatMessage(t.compareMatch, { x: comparison.matchedTypes.join(', ') })}
          </Alert>
        ) : (
          <Alert
            variant="light"
            color="red"
            icon={<IconX size={18} />}
            mb={12}
            data-testid="verdict"
            data-matched="false"
          >
            <Text size="sm" fw={500}>
              {t.compareNoMatch}
            </Text>
            {!comparison.analysis.isValidHex ? (
              <Text size="xs" mt={4}>
                {t.compareInvalidHex}
              </Text>
            ) : compared !== null ? (
              <Text size="sm" mt={4} data-testid="verdict-cause">
                {expectedFrom
                  ? formatMessage(t.compareDiffersFromList, {
                      algorithm: compared,
                      list: expectedFrom.source,
                    })
                  : formatMessage(t.compareDiffers, { algorithm: compared })}
              </Text>
            ) : (
              <>
                {comparison.missingUncalculatedCandidates.length > 0 && (
                  <Text size="xs" mt={4}>
                    {formatMessage(t.compareRecalculateHint, {
                      x: joinLabels(comparison.missingUncalculatedCandidates),
                    })}
                  </Text>
                )}
                {comparison.missingDisabledCandidates.length > 0 && (
                  <Text size="xs" mt={4}>
                    {formatMessage(t.compareDisabledHint, {
                      x: joinLabels(comparison.missingDisabledCandidates),
                    })}
                  </Text>
                )}
              </>
            )}
          </Alert>
        ))}
      {compactResults ? (
        <Card withBorder p={0} data-testid="result-rows">
          {hashes.map((result, index) => (
            <HashResultRow
              // One result per algorithm, so the name identifies a row across calculations.
              key={result.type}
              hashType={result.type}
              hash={result.hash}
              isMatch={matchedTypes.has(result.type)}
              divided={index > 0}
              onError={onError}
            />
          ))}
        </Card>
      ) : (
        <Stack gap={12}>
          {hashes.map((result) => (
            <HashResultCard
              key={result.type}
              hashType={result.type}
              hash={result.hash}
              isMatch={matchedTypes.has(result.type)}
              onError={onError}
            />
          ))}
        </Stack>
      )}
    </Box>
  );
}
