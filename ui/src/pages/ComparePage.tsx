// Are these the same? Two files, two folders, or a folder and a checksum list: chosen here, dropped
// on the page or named on the command line (tarnvell --compare A B). Two files get one verdict;
// two folders a table with one verdict a path, counted on top, filtered to the differences, copied,
// exported like the other tables and saved as a checksum list of either side. The state lives in
// CompareProvider above the router, so leaving the page keeps a comparison going.

import {
  ActionIcon,
  Alert,
  Badge,
  Box,
  Button,
  Card,
  Checkbox,
  Container,
  Group,
  Select,
  Stack,
  Text,
  Tooltip,
} from '@mantine/core';
import {
  IconAlertTriangle,
  IconCheck,
  IconCopy,
  IconEqual,
  IconEqualNot,
  IconFile,
  IconFolder,
  IconInfoCircle,
} from '@tabler/icons-react';
import { useMemo, useRef, useState } from 'react';
import { errorText } from '../bridge/commands';
import {
  type CompareAnswer,
  type CompareSide,
  type ComparisonExportRow,
  exportComparison,
  selectComparedPath,
} from '../bridge/compareCommands';
import type { ChecksumEntry, SavedChecksumList } from '../bridge/filesCommands';
import { ErrorDialog } from '../components/ErrorDialog';
import { ExportMenu } from '../components/ExportMenu';
import { ChecksumLeftOut } from '../components/files/ChecksumLeftOut';
import { FileTable, type FileTableColumn } from '../components/files/FileTable';
import { SaveChecksumMenu } from '../components/files/SaveChecksumMenu';
import { PageHeader } from '../components/PageHeader';
import { ProgressRow } from '../components/ProgressRow';
import { RunStats } from '../components/RunStats';
import { useBriefSuccess } from '../components/useBriefSuccess';
import { useMountedRef } from '../components/useMountedRef';
import type { MessageKey } from '../i18n/messages';
import { ALGORITHM_GROUPS, ALL_ALGORITHMS, type AlgorithmKey } from '../lib/algorithms';
import { writeClipboardText } from '../lib/clipboard';
import { formatBytes } from '../lib/format';
import { applyHashCase } from '../lib/formatHash';
import { formatMessage } from '../lib/formatMessage';
import { displayPath } from '../lib/pagePath';
import {
  type CompareRow,
  type CompareRowStatus,
  type CompareTable,
  type CompareView,
  useCompare,
  useCompareActions,
} from '../state/compare';
import { useHashDisplay, useLocale } from '../state/settings';
import { useTableView } from '../state/table';

type Texts = Record<MessageKey, string>;

const STATUS_LOOK: Record<CompareRowStatus, { key: MessageKey; color: string }> = {
  pending: { key: 'verifyStatusPending', color: 'gray' },
  same: { key: 'compareStatusSame', color: 'green' },
  different: { key: 'compareStatusDifferent', color: 'red' },
  onlyLeft: { key: 'compareStatusOnlyLeft', color: 'orange' },
  onlyRight: { key: 'compareStatusOnlyRight', color: 'orange' },
  moved: { key: 'compareStatusMoved', color: 'blue' },
  failed: { key: 'filesStatusFailed', color: 'red' },
  skipped: { key: 'filesSkipOther', color: 'yellow' },
  notCompared: { key: 'compareStatusNotCompared', color: 'gray' },
};

// Beside a checksum list, a file on one side only is one the list does not name, or one it names
// that is not in the folder.
const LIST_LOOK: Partial<Record<CompareRowStatus, MessageKey>> = {
  onlyLeft: 'compareStatusNotListed',
  onlyRight: 'compareStatusMissing',
};

const COUNT_BADGES: {
  status: CompareRowStatus;
  key: MessageKey;
  listKey?: MessageKey;
  color: string;
}[] = [
  { status: 'same', key: 'compareCountSame', color: 'green' },
  { status: 'different', key: 'compareCountDifferent', color: 'red' },
  {
    status: 'onlyLeft',
    key: 'compareCountOnlyLeft',
    listKey: 'compareCountNotListed',
    color: 'orange',
  },
  {
    status: 'onlyRight',
    key: 'compareCountOnlyRight',
    listKey: 'compareCountMissing',
    color: 'orange',
  },
  { status: 'moved', key: 'compareCountMoved', color: 'blue' },
  { status: 'failed', key: 'filesCountFailed', color: 'red' },
  { status: 'skipped', key: 'compareCountSkipped', color: 'yellow' },
];

// Content is told apart by a digest of 224 bits and more: the SHA-2, SHA-3 and BLAKE families.
const DIGEST_CHOICES = ALGORITHM_GROUPS.filter((group) => group.id !== 'legacy').flatMap((group) =>
  group.algorithms.map((entry) => ({ value: entry.key, label: entry.label })),
);

/** Names of a written list's left-out files shown before the rest are only counted. */
const SHOWN_LEFT_OUT = 3;

const KEY_BY_LABEL = new Map(ALL_ALGORITHMS.map((entry) => [entry.label, entry.key]));

function statusWord(t: Texts, table: CompareTable, status: CompareRowStatus): string {
  const listKey = table.mode === 'list' ? LIST_LOOK[status] : undefined;
  return t[listKey ?? STATUS_LOOK[status].key];
}

function sideWord(t: Texts, side: CompareSide | undefined): string {
  return side === 'right' ? t.compareRight : t.compareLeft;
}

/** What a row's verdict badge says on hover: why it failed, where a moved file went. */
function rowHint(t: Texts, table: CompareTable, row: CompareRow): string | undefined {
  if (row.status === 'moved' && row.other !== undefined) {
    const other = table.rows[row.other];
    if (other === undefined) return undefined;
    return formatMessage(row.side === 'right' ? t.compareMovedFrom : t.compareMovedTo, {
      x: displayPath(other.path),
    });
  }
  if ((row.status === 'failed' || row.status === 'skipped') && row.reason !== undefined) {
    return formatMessage(t.compareSideReason, { side: sideWord(t, row.side), reason: row.reason });
  }
  return undefined;
}

/** A row as a line of text, the way copies take it: "photos/a.jpg: Different". */
function rowLine(t: Texts, table: CompareTable, row: CompareRow): string {
  const other = row.status === 'moved' && row.other !== undefined ? table.rows[row.other] : null;
  const arrow = other ? ` ${row.side === 'right' ? '←' : '→'} ${displayPath(other.path)}` : '';
  return `${displayPath(row.path)}: ${statusWord(t, table, row.status)}${arrow}`;
}

interface SidePickerProps {
  side: CompareSide;
  path: string | null;
  disabled: boolean;
  onChoose: (side: CompareSide, directory: boolean) => void;
}

function SidePicker({ side, path, disabled, onChoose }: SidePickerProps) {
  const { t } = useLocale();
  return (
    <Stack gap={6} style={{ flex: 1, minWidth: 0 }}>
      <Text size="sm" fw={600}>
        {sideWord(t, side)}
      </Text>
      <Text
        size="sm"
        c={path === null ? 'dimmed' : undefined}
        style={{ overflowWrap: 'anywhere' }}
        data-testid={`compare-${side}-path`}
      >
        {path === null ? t.compareNothingChosen : displayPath(path)}
      </Text>
      <Group gap={8}>
        <Button
          size="xs"
          variant="default"
          leftSection={<IconFile size={14} />}
          onClick={() => onChoose(side, false)}
          disabled={disabled}
          data-testid={`compare-${side}-file`}
        >
          {t.compareChooseFile}
        </Button>
        <Button
          size="xs"
          variant="default"
          leftSection={<IconFolder size={14} />}
          onClick={() => onChoose(side, true)}
          disabled={disabled}
          data-testid={`compare-${side}-folder`}
        >
          {t.compareChooseFolder}
        </Button>
      </Group>
    </Stack>
  );
}

/** The one line two files get: identical, different and where, or why they were not compared. */
function FilesVerdict({ answer }: { answer: CompareAnswer }) {
  const { t } = useLocale();
  const { uppercaseHashes } = useHashDisplay();
  const leftSize = answer.leftSize ?? 0;
  const rightSize = answer.rightSize ?? 0;
  const title = (text: string) => (
    <Text fz={28} fw={700} lh={1.2}>
      {text}
    </Text>
  );
  if (answer.verdict === 'identical') {
    return (
      <Alert
        variant="light"
        color="green"
        icon={<IconEqual size={28} />}
        title={title(t.compareIdentical)}
        data-testid="compare-verdict"
        data-verdict="identical"
      >
        <Text size="sm" style={{ overflowWrap: 'anywhere' }} data-testid="compare-verdict-detail">
          {formatMessage(t.compareIdenticalDetail, {
            size: formatBytes(leftSize),
            algorithm: answer.algorithm ?? '',
            digest: applyHashCase(answer.digest ?? '', uppercaseHashes),
          })}
        </Text>
      </Alert>
    );
  }
  if (answer.verdict === 'different') {
    const offset = answer.firstDifference ?? 0;
    // One file ends where the other goes on: the difference is the rest of the longer one.
    const startOfTheOther = leftSize !== rightSize && offset === Math.min(leftSize, rightSize);
    return (
      <Alert
        variant="light"
        color="red"
        icon={<IconEqualNot size={28} />}
        title={title(t.compareDifferent)}
        data-testid="compare-verdict"
        data-verdict="different"
      >
        <Text size="sm" data-testid="compare-verdict-detail">
          {formatMessage(startOfTheOther ? t.compareDifferentLength : t.compareDifferentAt, {
            left: formatBytes(leftSize),
            right: formatBytes(rightSize),
            offset: String(offset),
          })}
        </Text>
      </Alert>
    );
  }
  return (
    <Alert
      variant="light"
      color="orange"
      icon={<IconAlertTriangle size={28} />}
      title={title(t.compareFailed)}
      data-testid="compare-verdict"
      data-verdict="failed"
    >
      <Text size="sm" data-testid="compare-verdict-detail">
        {formatMessage(t.compareSideReason, {
          side: sideWord(t, answer.side),
          reason: answer.reason ?? '',
        })}
      </Text>
    </Alert>
  );
}

export function ComparePage() {
  const { t } = useLocale();
  const { uppercaseHashes } = useHashDisplay();
  const { compare, table, runComparison } = useCompare();
  const {
    setCompareSide,
    setCompareAlgorithm,
    setEveryDigest,
    clearCompare,
    cancelCompare,
    setCompareError,
  } = useCompareActions();
  const mounted = useMountedRef();
  const dialogBusy = useRef(false);

  const [view, setView] = useState<CompareView>('all');
  const rows = useTableView(table, view);
  const { version, rowCount, indexAt, rowAt } = rows;
  // What the last list written left out, until the rows change.
  const [leftOut, setLeftOut] = useState<{ version: number; paths: string[] } | null>(null);
  const shownLeftOut =
    leftOut !== null && leftOut.version === version && leftOut.paths.length > 0
      ? leftOut.paths
      : null;
  const onChecksumSaved = ({ leftOut: paths }: SavedChecksumList) => {
    if (mounted.current) setLeftOut({ version, paths });
  };
  const copyFeedback = useBriefSuccess(setCompareError);
  const copySubject = (what: number | 'all') => `${version}:${what}`;
  const copyText = (text: string, what: number | 'all') =>
    copyFeedback.track(writeClipboardText(text), copySubject(what));
  const isCopied = (what: number | 'all') => copyFeedback.isShown(copySubject(what));

  const choose = (side: CompareSide, directory: boolean) => {
    if (compare.loading || dialogBusy.current) return;
    dialogBusy.current = true;
    selectComparedPath(directory)
      .then((path) => {
        if (path !== null && mounted.current) setCompareSide(side, path);
      })
      .catch((reason: unknown) => {
        if (mounted.current) setCompareError(errorText(reason));
      })
      .finally(() => {
        dialogBusy.current = false;
      });
  };

  // biome-ignore lint/correctness/useExhaustiveDependencies: the rows change in place; the version says when
  const columns = useMemo<FileTableColumn[]>(() => {
    const digestCell = (digest: string | undefined) => (
      <Text size="xs" ff="monospace" truncate="end" title={digest}>
        {digest === undefined ? '' : applyHashCase(digest, uppercaseHashes)}
      </Text>
    );
    const sizeCell = (size: number | undefined) =>
      size === undefined ? null : (
        <Text size="sm" c="dimmed">
          {formatBytes(size)}
        </Text>
      );
    return [
      {
        id: 'path',
        header: t.filesColumnPath,
        width: 'minmax(0, 4fr)',
        render: (position) => {
          const row = rowAt(position);
          if (!row) return null;
          const other =
            row.status === 'moved' && row.other !== undefined ? table.rows[row.other] : null;
          return (
            <Box
              title={displayPath(row.path)}
              style={{ display: 'flex', gap: 6, minWidth: 0 }}
              data-testid="compare-row-path"
            >
              {/* Cut at the start, which is done right to left: the path itself stays left to
                  right, or "2026-07 coast/a.jpg" would read "coast/a.jpg 2026-07". */}
              <Text span size="sm" truncate="start" style={{ minWidth: 0, flexShrink: 1 }}>
                <bdi dir="ltr">{displayPath(row.path)}</bdi>
              </Text>
              {other && (
                <Box
                  style={{ display: 'flex', gap: 4, minWidth: 0, flexShrink: 2 }}
                  data-testid="compare-row-other"
                >
                  <Text span size="sm" c="dimmed" style={{ flexShrink: 0 }}>
                    {row.side === 'right' ? '← ' : '→ '}
                  </Text>
                  <Text span size="sm" c="dimmed" truncate="start" style={{ minWidth: 0 }}>
                    <bdi dir="ltr">{displayPath(other.path)}</bdi>
                  </Text>
                </Box>
              )}
            </Box>
          );
        },
      },
      {
        id: 'verdict',
        header: t.verifyColumnResult,
        width: '132px',
        render: (position) => {
          const row = rowAt(position);
          if (!row) return null;
          return (
            <Badge
              size="sm"
              variant="light"
              color={STATUS_LOOK[row.status].color}
              title={rowHint(t, table, row)}
              data-testid="compare-row-verdict"
            >
              {statusWord(t, table, row.status)}
            </Badge>
          );
        },
      },
      {
        id: 'leftSize',
        header: t.compareColumnLeftSize,
        width: '84px',
        align: 'right',
        render: (position) => sizeCell(rowAt(position)?.leftSize),
      },
      {
        id: 'rightSize',
        header: t.compareColumnRightSize,
        width: '84px',
        align: 'right',
        render: (position) => sizeCell(rowAt(position)?.rightSize),
      },
      {
        id: 'leftDigest',
        header: t.compareColumnLeftDigest,
        width: 'minmax(0, 2fr)',
        render: (position) => digestCell(rowAt(position)?.leftDigest),
      },
      {
        id: 'rightDigest',
        header: t.compareColumnRightDigest,
        width: 'minmax(0, 2fr)',
        render: (position) => digestCell(rowAt(position)?.rightDigest),
      },
      {
        id: 'copy',
        header: '',
        width: '32px',
        render: (position) => {
          const row = rowAt(position);
          if (!row) return null;
          const index = indexAt(position);
          const done = isCopied(index);
          return (
            <ActionIcon
              size="sm"
              variant="subtle"
              color={done ? 'green' : undefined}
              aria-label={done ? t.copied : t.copy}
              onClick={() => copyText(rowLine(t, table, row), index)}
              data-testid="compare-row-copy"
            >
              {done ? <IconCheck size={14} /> : <IconCopy size={14} />}
            </ActionIcon>
          );
        },
      },
    ];
  }, [t, rows, table, uppercaseHashes, copyFeedback.isShown]);

  const summary = compare.summary;
  const files = summary?.files ?? null;
  const counts = table.counts;
  const hasRows = table.rows.length > 0;
  const bothChosen = compare.left !== null && compare.right !== null;
  const canClear = compare.left !== null || compare.right !== null || hasRows || files !== null;
  const algorithmKey: AlgorithmKey | undefined =
    table.algorithms[0] === undefined ? undefined : KEY_BY_LABEL.get(table.algorithms[0]);
  const finished = summary !== null && !summary.partial;
  const allSame = finished && hasRows && counts.same === table.rows.length;

  const exportedRows = (uppercase: boolean): ComparisonExportRow[] =>
    table.rows.map((row) => ({
      path: row.path,
      verdict: row.status === 'pending' ? 'notCompared' : row.status,
      side: row.status === 'failed' || row.status === 'skipped' ? row.side : undefined,
      leftSize: row.leftSize,
      rightSize: row.rightSize,
      algorithm: row.algorithm,
      leftHash: row.leftDigest === undefined ? undefined : applyHashCase(row.leftDigest, uppercase),
      rightHash:
        row.rightDigest === undefined ? undefined : applyHashCase(row.rightDigest, uppercase),
      otherPath:
        row.status === 'moved' && row.other !== undefined ? table.rows[row.other]?.path : undefined,
      reason: row.reason,
    }));
  const checksumEntries = (side: CompareSide) => (): ChecksumEntry[] =>
    table.rows.flatMap((row) => {
      const digest = side === 'left' ? row.leftDigest : row.rightDigest;
      const size = side === 'left' ? row.leftSize : row.rightSize;
      return digest !== undefined && size !== undefined ? [{ path: row.path, hash: digest }] : [];
    });
  const copyAll = () => {
    const lines: string[] = [];
    for (let position = 0; position < rowCount; position += 1) {
      const row = rowAt(position);
      if (row) lines.push(rowLine(t, table, row));
    }
    copyText(lines.join('\n'), 'all');
  };

  return (
    <>
      <PageHeader title={t.comparePage} subtitle={t.compareSubtitle} />
      <Container size="lg" py="md">
        <ErrorDialog
          opened={compare.error !== null}
          title={t.errorTitle}
          message={compare.error ?? ''}
          onClose={() => setCompareError(null)}
        />
        <Stack gap={16}>
          <Card withBorder>
            <Stack gap={14}>
              <Group align="flex-start" gap={24} wrap="nowrap">
                <SidePicker
                  side="left"
                  path={compare.left}
                  disabled={compare.loading}
                  onChoose={choose}
                />
                <SidePicker
                  side="right"
                  path={compare.right}
                  disabled={compare.loading}
                  onChoose={choose}
                />
              </Group>
              <Group gap={16} align="flex-end">
                <Select
                  size="xs"
                  w={160}
                  label={t.compareDigest}
                  data={DIGEST_CHOICES}
                  value={compare.algorithm}
                  onChange={(value) => {
                    if (value !== null) setCompareAlgorithm(value as AlgorithmKey);
                  }}
                  allowDeselect={false}
                  disabled={compare.loading}
                  data-testid="compare-algorithm"
                />
                <Checkbox
                  label={t.compareEveryDigest}
                  checked={compare.everyDigest}
                  onChange={(event) => setEveryDigest(event.currentTarget.checked)}
                  disabled={compare.loading}
                  data-testid="compare-every-digest"
                />
              </Group>
            </Stack>
          </Card>
          {compare.loading ? (
            <ProgressRow run="compare" cancelling={compare.cancelling} onCancel={cancelCompare} />
          ) : (
            <Group justify="space-between" align="center">
              <Group gap={10}>
                {canClear && (
                  <Button variant="default" onClick={clearCompare} data-testid="compare-clear">
                    {t.clear}
                  </Button>
                )}
                {algorithmKey !== undefined &&
                  (['left', 'right'] as const).map(
                    (side) =>
                      table.mode === 'folders' &&
                      table.sideHasEveryDigest(side) && (
                        <SaveChecksumMenu
                          key={side}
                          algorithm={algorithmKey}
                          root={side === 'left' ? table.left : table.right}
                          entries={checksumEntries(side)}
                          subject={version}
                          onSaved={onChecksumSaved}
                          onError={setCompareError}
                          label={side === 'left' ? t.compareSaveLeftList : t.compareSaveRightList}
                          testId={`compare-save-${side}`}
                        />
                      ),
                  )}
                {hasRows && (
                  <ExportMenu
                    rows={exportedRows}
                    write={exportComparison}
                    subject={version}
                    onError={setCompareError}
                  />
                )}
              </Group>
              <Button
                onClick={() => void runComparison()}
                disabled={!bothChosen}
                data-testid="compare-button"
              >
                {t.compare}
              </Button>
            </Group>
          )}
          {files !== null && <FilesVerdict answer={files} />}
          {summary?.partial && !hasRows && (
            <Alert
              variant="light"
              color="orange"
              icon={<IconInfoCircle size={18} />}
              data-testid="compare-cancelled"
            >
              {t.compareCancelled}
            </Alert>
          )}
          {hasRows && (
            <Stack gap={10} data-testid="compare-results">
              <Group gap={8} data-testid="compare-counts">
                {COUNT_BADGES.map(({ status, key, listKey, color }) => {
                  const count = status === 'moved' ? table.moves : counts[status];
                  if (count === 0) return null;
                  return (
                    <Badge
                      key={status}
                      variant="light"
                      color={color}
                      tt="none"
                      data-testid={`compare-count-${status}`}
                    >
                      {formatMessage(t[table.mode === 'list' && listKey ? listKey : key], {
                        x: count,
                      })}
                    </Badge>
                  );
                })}
                {summary && (
                  <RunStats totalBytes={summary.totalBytes} elapsedMs={summary.elapsedMs} />
                )}
              </Group>
              {allSame && (
                <Alert
                  variant="light"
                  color="green"
                  icon={<IconEqual size={18} />}
                  data-testid="compare-all-same"
                >
                  {t.compareAllSame}
                </Alert>
              )}
              {summary?.partial && (
                <Alert
                  variant="light"
                  color="orange"
                  icon={<IconInfoCircle size={18} />}
                  data-testid="compare-partial"
                >
                  {formatMessage(t.comparePartial, { x: counts.notCompared })}
                </Alert>
              )}
              {shownLeftOut !== null && (
                <ChecksumLeftOut paths={shownLeftOut} shown={SHOWN_LEFT_OUT} />
              )}
              <Group justify="space-between" align="center" gap={10}>
                <Checkbox
                  label={t.compareDifferencesOnly}
                  checked={view === 'differences'}
                  onChange={(event) => setView(event.currentTarget.checked ? 'differences' : 'all')}
                  data-testid="compare-differences-only"
                />
                <Tooltip label={t.copyAll} withArrow>
                  <Button
                    size="xs"
                    variant={isCopied('all') ? 'light' : 'default'}
                    color={isCopied('all') ? 'green' : undefined}
                    leftSection={isCopied('all') ? <IconCheck size={14} /> : <IconCopy size={14} />}
                    disabled={rowCount === 0}
                    onClick={copyAll}
                    data-testid="compare-copy-all"
                  >
                    {isCopied('all') ? t.copied : t.copyAll}
                  </Button>
                </Tooltip>
              </Group>
              {rowCount === 0 ? (
                <Text size="sm" c="dimmed" ta="center" py="md" data-testid="compare-empty-view">
                  {t.filesEmptyView}
                </Text>
              ) : (
                <FileTable
                  rowCount={rowCount}
                  columns={columns}
                  version={version}
                  label={t.comparePage}
                  height="max(280px, calc(100vh - 520px))"
                  rowProps={(position) => ({ 'data-status': rowAt(position)?.status })}
                />
              )}
            </Stack>
          )}
        </Stack>
      </Container>
    </>
  );
}

export default ComparePage;
