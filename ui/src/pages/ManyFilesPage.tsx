// Many files and whole folders at once: choose them and the algorithms to compute, hash them on
// every core, watch the rows stream in, spot identical files, and save a checksum list or export
// the table. The state lives in FilesProvider above the router, so leaving the page keeps a running
// calculation going.

import {
  ActionIcon,
  Alert,
  Badge,
  Box,
  Button,
  Card,
  Container,
  Group,
  MultiSelect,
  SegmentedControl,
  Select,
  Stack,
  Text,
  TextInput,
  Tooltip,
} from '@mantine/core';
import {
  IconCheck,
  IconCopy,
  IconFiles,
  IconFolder,
  IconFolderOpen,
  IconInfoCircle,
  IconListDetails,
  IconSearch,
} from '@tabler/icons-react';
import { type RefObject, useEffect, useMemo, useRef, useState } from 'react';
import { errorText } from '../bridge/commands';
import type { ChecksumEntry, ExportedFile, SavedChecksumList } from '../bridge/filesCommands';
import {
  exportFileHashes,
  openContainingFolder,
  selectFiles,
  selectFolders,
} from '../bridge/filesCommands';
import { ErrorDialog } from '../components/ErrorDialog';
import { ExportMenu } from '../components/ExportMenu';
import { ChecksumLeftOut, PathNames } from '../components/files/ChecksumLeftOut';
import { DigestText } from '../components/files/DigestText';
import {
  FileTable,
  type FileTableColumn,
  type FileTableMenuItem,
  type FileTableSort,
  ROW_HEIGHT,
  TALL_ROW_HEIGHT,
} from '../components/files/FileTable';
import { SaveChecksumMenu } from '../components/files/SaveChecksumMenu';
import { PageHeader } from '../components/PageHeader';
import { PlainReason, reasonIsExplained } from '../components/PlainReason';
import { ProgressRow } from '../components/ProgressRow';
import { RunStats } from '../components/RunStats';
import { useBriefSuccess } from '../components/useBriefSuccess';
import { useMountedRef } from '../components/useMountedRef';
import { useResultsFocus } from '../components/useResultsFocus';
import type { MessageKey } from '../i18n/messages';
import { ALL_ALGORITHMS, ALL_GROUPS, type AlgorithmKey, isAlgorithmKey } from '../lib/algorithms';
import { writeClipboardText } from '../lib/clipboard';
import { formatBytes, formatCount } from '../lib/format';
import { applyHashCase } from '../lib/formatHash';
import { formatMessage } from '../lib/formatMessage';
import { displayPath } from '../lib/pagePath';
import {
  type FileRow,
  type FileRowStatus,
  type FilesView,
  useFiles,
  useFilesActions,
} from '../state/files';
import { usePageShortcuts } from '../state/pageShortcuts';
import { useHashDisplay, useLocale } from '../state/settings';
import { pathFilter, useArrangedView, useTableView } from '../state/table';

const STATUS_LOOK: Record<FileRowStatus, { key: MessageKey; color: string }> = {
  queued: { key: 'filesStatusQueued', color: 'gray' },
  hashed: { key: 'filesStatusHashed', color: 'green' },
  failed: { key: 'filesStatusFailed', color: 'red' },
  skipped: { key: 'filesStatusSkipped', color: 'yellow' },
  notHashed: { key: 'filesStatusNotHashed', color: 'gray' },
};

const SKIP_KEYS: Record<string, MessageKey> = {
  folderLink: 'filesSkipFolderLink',
  fifo: 'filesSkipFifo',
  socket: 'filesSkipSocket',
  device: 'filesSkipDevice',
  other: 'filesSkipOther',
};

// Neighbouring groups differ in colour; the number says which rows belong together.
const GROUP_COLORS = ['blue', 'grape', 'teal', 'orange', 'cyan', 'pink', 'lime', 'indigo'];

const KEY_BY_LABEL = new Map(ALL_ALGORITHMS.map((entry) => [entry.label, entry.key]));

const SHOWN_CHOICES = 3;

/** The digest column shown first: SHA-256 when computed, else the first in result order. */
function preferredColumn(algorithms: readonly string[]): string | null {
  return algorithms.includes('SHA-256') ? 'SHA-256' : (algorithms[0] ?? null);
}

const STATUS_ORDER: Record<FileRow['status'], number> = {
  failed: 0,
  skipped: 1,
  notHashed: 2,
  queued: 3,
  hashed: 4,
};

/** How the sortable columns order two rows, ascending. */
const FILE_SORTS: Record<string, (a: FileRow, b: FileRow, collator: Intl.Collator) => number> = {
  path: (a, b, collator) => collator.compare(a.path, b.path),
  size: (a, b) => a.size - b.size,
  status: (a, b) => STATUS_ORDER[a.status] - STATUS_ORDER[b.status],
  // Files without a twin last, whichever way.
  identical: (a, b) => (a.group ?? Number.MAX_SAFE_INTEGER) - (b.group ?? Number.MAX_SAFE_INTEGER),
};

/** The full path of a row, for the opener: the table's root and the row's path under it. */
function fullPath(root: string | null, path: string): string {
  if (root === null || path.startsWith('/')) return path;
  return root.endsWith('/') ? `${root}${path}` : `${root}/${path}`;
}

/** "HEX  path": the GNU list line, in the shown case, as copies take a row. */
function rowLine(row: FileRow, column: number, uppercase: boolean): string | null {
  const digest = row.hashes?.[column];
  if (digest === undefined) return null;
  return `${applyHashCase(digest, uppercase)}  ${displayPath(row.path)}`;
}

/**
 * A relative path as its folder, dimmed and cut short when space runs out, then its name, which
 * stays whole: the name is what tells rows apart.
 */
function PathCell({ path }: { path: string }) {
  const slash = path.lastIndexOf('/');
  const folder = slash < 0 ? '' : path.slice(0, slash + 1);
  const name = path.slice(slash + 1);
  return (
    <Box
      title={path}
      data-testid="file-row-path"
      style={{ display: 'flex', minWidth: 0, fontSize: 'var(--mantine-font-size-sm)' }}
    >
      {folder !== '' && (
        <Text
          span
          size="sm"
          c="dimmed"
          style={{
            overflow: 'hidden',
            textOverflow: 'ellipsis',
            whiteSpace: 'nowrap',
            minWidth: 0,
          }}
        >
          {folder}
        </Text>
      )}
      <Text
        span
        size="sm"
        style={{
          whiteSpace: 'nowrap',
          overflow: 'hidden',
          textOverflow: 'ellipsis',
          flexShrink: 0,
          maxWidth: '100%',
        }}
      >
        {name}
      </Text>
    </Box>
  );
}

export function ManyFilesPage() {
  const { t, locale } = useLocale();
  const { uppercaseHashes } = useHashDisplay();
  const { files, algorithms: chosen, table, runFilesCalculation } = useFiles();
  const {
    setFilesSelection,
    setFilesAlgorithms,
    clearFiles,
    cancelFilesCalculation,
    setFilesError,
  } = useFilesActions();
  const hasEnabledAlgorithms = chosen.length > 0;
  // Every algorithm the core computes, in the settings' groups: a list is saved in the ones chosen.
  const algorithmChoices = useMemo(
    () =>
      ALL_GROUPS.map((group) => ({
        group: group.labelKey === undefined ? group.label : t[group.labelKey],
        items: group.algorithms.map((entry) => ({ value: entry.key, label: entry.label })),
      })),
    [t],
  );

  const mounted = useMountedRef();
  const dialogBusy = useRef(false);
  const loadingMirror = useRef(files.loading);
  useEffect(() => {
    loadingMirror.current = files.loading;
  });

  const [view, setView] = useState<FilesView>('all');
  const [filter, setFilter] = useState('');
  const [sort, setSort] = useState<FileTableSort | null>(null);
  const collator = useMemo(() => new Intl.Collator(locale, { numeric: true }), [locale]);
  const matches = useMemo(() => pathFilter<FileRow>(filter, displayPath), [filter]);
  const compare = useMemo(() => {
    if (sort === null) return null;
    const order = FILE_SORTS[sort.column];
    if (order === undefined) return null;
    const sign = sort.descending ? -1 : 1;
    return (a: FileRow, b: FileRow) => sign * order(a, b, collator);
  }, [sort, collator]);
  const rows = useArrangedView(useTableView(table, view), { matches, compare });
  const { version, rowCount, indexAt, rowAt } = rows;
  const onSort = (column: string) =>
    setSort((current) =>
      current?.column === column
        ? { column, descending: !current.descending }
        : { column, descending: false },
    );
  const [chosenColumn, setChosenColumn] = useState<string | null>(null);
  // A copy's look belongs to the row (or all rows) at the table's version it was made at.
  const copyFeedback = useBriefSuccess(setFilesError);
  const copySubject = (what: number | 'all') => `${version}:${what}`;
  // The names the last saved checksum list had to leave out, for the rows it was saved from.
  // The last list saved, for the rows it was saved from: where it went and what it lacks.
  const [saved, setSaved] = useState<{
    version: number;
    path: string | null;
    leftOut: string[];
    unread: string[];
  } | null>(null);

  const openDialog = (select: () => Promise<string[] | null>) => {
    if (files.loading || dialogBusy.current) return;
    dialogBusy.current = true;
    select()
      .then((paths) => {
        if (paths === null || !mounted.current || loadingMirror.current) return;
        // Choosing is asking: the run starts with the items just chosen.
        setFilesSelection(paths);
        void runFilesCalculation();
      })
      .catch((reason: unknown) => {
        if (mounted.current) setFilesError(errorText(reason));
      })
      .finally(() => {
        dialogBusy.current = false;
      });
  };

  const focus = useResultsFocus(files.loading, table.rows.length > 0);
  const canCalculate = files.selection.length > 0 && hasEnabledAlgorithms;
  usePageShortcuts({
    chooseFile: files.loading ? undefined : () => openDialog(selectFiles),
    calculate: canCalculate && !files.loading ? () => void runFilesCalculation() : undefined,
    cancel: files.loading && !files.cancelling ? cancelFilesCalculation : undefined,
  });

  const algorithms = table.algorithms;
  const columnLabel =
    chosenColumn !== null && algorithms.includes(chosenColumn)
      ? chosenColumn
      : preferredColumn(algorithms);
  const column = columnLabel === null ? -1 : algorithms.indexOf(columnLabel);
  const columnKey: AlgorithmKey | undefined =
    columnLabel === null ? undefined : KEY_BY_LABEL.get(columnLabel);

  const copyText = (text: string, what: number | 'all') =>
    copyFeedback.track(writeClipboardText(text), copySubject(what));
  const isCopied = (what: number | 'all') => copyFeedback.isShown(copySubject(what));

  // biome-ignore lint/correctness/useExhaustiveDependencies: the rows change in place; the version says when
  const columns = useMemo<FileTableColumn[]>(() => {
    const row = (position: number) => rowAt(position);
    return [
      {
        id: 'path',
        sortable: true,
        header: t.filesColumnPath,
        width: 'minmax(0, 5fr)',
        render: (position) => {
          const current = row(position);
          return current ? <PathCell path={displayPath(current.path)} /> : null;
        },
      },
      {
        id: 'size',
        sortable: true,
        header: t.filesColumnSize,
        width: '84px',
        align: 'right',
        render: (position) => {
          const current = row(position);
          if (!current || current.status === 'skipped' || current.status === 'failed') return null;
          return (
            <Text size="sm" c="dimmed">
              {formatBytes(current.size, locale)}
            </Text>
          );
        },
      },
      {
        id: 'status',
        sortable: true,
        header: t.filesColumnStatus,
        width: '112px',
        render: (position) => {
          const current = row(position);
          if (!current) return null;
          const look = STATUS_LOOK[current.status];
          const reason =
            current.status === 'skipped' && current.skip
              ? t[SKIP_KEYS[current.skip] ?? 'filesSkipOther']
              : current.reason;
          return (
            <Badge
              size="sm"
              variant="light"
              color={look.color}
              title={reason}
              data-testid="file-row-status"
            >
              {t[look.key]}
            </Badge>
          );
        },
      },
      {
        id: 'identical',
        sortable: true,
        header: t.filesColumnIdentical,
        width: '136px',
        render: (position) => {
          const group = row(position)?.group;
          if (group === undefined) return null;
          const twins = table.twinsOf(indexAt(position));
          return (
            <Badge
              size="sm"
              variant="light"
              tt="none"
              color={GROUP_COLORS[(group - 1) % GROUP_COLORS.length]}
              title={formatMessage(t.filesIdenticalGroup, { x: group })}
              data-testid="file-row-group"
            >
              {twins === 1 ? t.filesSameAsOne : formatMessage(t.filesSameAsOthers, { x: twins })}
            </Badge>
          );
        },
      },
      {
        id: 'digest',
        header: columnLabel ?? '',
        width: 'minmax(0, 4fr)',
        render: (position) => {
          const current = row(position);
          if (!current) return null;
          if (current.status === 'failed' && current.reason !== undefined) {
            return <PlainReason reason={current.reason} testId="file-row-reason" />;
          }
          if (current.status === 'failed' || current.status === 'skipped') {
            const text =
              current.status === 'skipped' && current.skip
                ? t[SKIP_KEYS[current.skip] ?? 'filesSkipOther']
                : (current.reason ?? '');
            return (
              <Text size="xs" c="dimmed" truncate="end" title={text}>
                {text}
              </Text>
            );
          }
          const digest = current.hashes?.[column];
          return (
            <DigestText
              digest={digest === undefined ? '' : applyHashCase(digest, uppercaseHashes)}
              testId="file-row-digest"
            />
          );
        },
      },
      {
        id: 'copy',
        header: '',
        width: '32px',
        render: (position) => {
          const current = row(position);
          const line = current ? rowLine(current, column, uppercaseHashes) : null;
          if (line === null) return null;
          const index = indexAt(position);
          const done = isCopied(index);
          return (
            <ActionIcon
              size="sm"
              variant="subtle"
              color={done ? 'green' : undefined}
              aria-label={done ? t.copied : t.copy}
              onClick={() => copyText(line, index)}
              data-testid="file-row-copy"
            >
              {done ? <IconCheck size={14} /> : <IconCopy size={14} />}
            </ActionIcon>
          );
        },
      },
    ];
  }, [t, rows, column, columnLabel, uppercaseHashes, copyFeedback.isShown]);

  const counts = table.counts;
  const hasRows = table.rows.length > 0;
  const hasDigests = counts.hashed > 0 && column >= 0;
  const canClear = files.selection.length > 0 || hasRows;
  const summary = files.summary;
  const duplicates = table.duplicateSummary();

  const checksumEntries = (): ChecksumEntry[] =>
    table.rows.flatMap((current) => {
      const digest = current.hashes?.[column];
      return current.status === 'hashed' && digest !== undefined
        ? [{ path: current.path, hash: digest, size: current.size }]
        : [];
    });
  const exportedFiles = (uppercase: boolean): ExportedFile[] =>
    table.rows.map((current) => ({
      path: current.path,
      size: current.status === 'skipped' || current.status === 'failed' ? null : current.size,
      status:
        current.status === 'queued' || current.status === 'notHashed' ? 'pending' : current.status,
      reason:
        current.status === 'skipped' && current.skip
          ? t[SKIP_KEYS[current.skip] ?? 'filesSkipOther']
          : current.reason,
      hashes: (current.hashes ?? []).map((hash, at) => ({
        type: algorithms[at] ?? '',
        hash: applyHashCase(hash, uppercase),
      })),
      group: current.group,
    }));
  const copyAll = () => {
    const lines: string[] = [];
    for (let position = 0; position < rowCount; position += 1) {
      const current = rowAt(position);
      const line = current ? rowLine(current, column, uppercaseHashes) : null;
      if (line !== null) lines.push(line);
    }
    copyText(lines.join('\n'), 'all');
  };

  const shownChoices = files.selection.slice(0, SHOWN_CHOICES).map(displayPath);
  const moreChoices = files.selection.length - shownChoices.length;
  const shownSaved = saved !== null && saved.version === version ? saved : null;
  const shownLeftOut =
    shownSaved !== null && shownSaved.leftOut.length > 0 ? shownSaved.leftOut : null;
  const onChecksumSaved = ({ path, leftOut }: SavedChecksumList) => {
    if (!mounted.current) return;
    const unread = table.rows.filter((current) => current.status === 'failed');
    setSaved({ version, path, leftOut, unread: unread.map((current) => current.path) });
  };
  const openSavedFolder = (path: string) => {
    openContainingFolder(path).catch((reason: unknown) => {
      if (mounted.current) setFilesError(errorText(reason));
    });
  };

  return (
    <>
      <PageHeader title={t.manyFiles} subtitle={t.manyFilesSubtitle} />
      <Container fluid py="md">
        <ErrorDialog
          opened={files.error !== null}
          title={t.errorTitle}
          message={files.error ?? ''}
          onClose={() => setFilesError(null)}
        />
        <Stack gap={16}>
          <Card withBorder>
            <Stack gap={12}>
              <Group gap={12}>
                <Button
                  leftSection={<IconFiles size={16} />}
                  onClick={() => openDialog(selectFiles)}
                  disabled={files.loading}
                  data-testid="choose-files"
                >
                  {t.chooseFiles}
                </Button>
                <Button
                  leftSection={<IconFolder size={16} />}
                  onClick={() => openDialog(selectFolders)}
                  disabled={files.loading}
                  data-testid="choose-folder"
                >
                  {t.chooseFolder}
                </Button>
              </Group>
              <MultiSelect
                label={t.filesAlgorithms}
                data={algorithmChoices}
                value={[...chosen]}
                onChange={(keys) => setFilesAlgorithms(keys.filter(isAlgorithmKey))}
                disabled={files.loading}
                searchable
                hidePickedOptions={false}
                comboboxProps={{ withinPortal: true }}
                maxDropdownHeight={320}
                error={hasEnabledAlgorithms ? undefined : t.filesNoAlgorithm}
                data-testid="files-algorithms"
              />
              <Box data-testid="files-selection">
                {files.selection.length === 0 ? (
                  <Text size="sm" c="dimmed">
                    {t.filesNothingChosen}
                  </Text>
                ) : (
                  <Stack gap={2}>
                    {shownChoices.map((path) => (
                      <Text key={path} size="sm" style={{ overflowWrap: 'anywhere' }}>
                        {path}
                      </Text>
                    ))}
                    {moreChoices > 0 && (
                      <Text size="sm" c="dimmed">
                        {formatMessage(t.filesChosenMore, { x: moreChoices })}
                      </Text>
                    )}
                  </Stack>
                )}
              </Box>
            </Stack>
          </Card>
          {files.loading ? (
            <ProgressRow
              run="files"
              cancelling={files.cancelling}
              onCancel={cancelFilesCalculation}
            />
          ) : (
            <Group justify="space-between" align="center">
              <Group gap={10}>
                {canClear && (
                  <Button variant="default" onClick={clearFiles} data-testid="files-clear-button">
                    {t.clear}
                  </Button>
                )}
                {hasDigests && columnKey !== undefined && (
                  <SaveChecksumMenu
                    algorithm={columnKey}
                    root={table.root}
                    entries={checksumEntries}
                    subject={version}
                    onSaved={onChecksumSaved}
                    onError={setFilesError}
                  />
                )}
                {hasRows && (
                  <ExportMenu
                    rows={exportedFiles}
                    write={exportFileHashes}
                    subject={version}
                    onError={setFilesError}
                  />
                )}
              </Group>
              <Button
                ref={focus.idle}
                onClick={() => void runFilesCalculation()}
                disabled={!canCalculate}
                data-testid="files-calculate-button"
              >
                {t.calculate}
              </Button>
            </Group>
          )}
          {hasRows && (
            <Stack
              gap={10}
              ref={focus.results as RefObject<HTMLDivElement>}
              tabIndex={-1}
              aria-label={t.output}
              data-testid="files-results"
            >
              <Group gap={8} data-testid="files-counts">
                <Badge variant="light" color="green" tt="none" data-testid="count-hashed">
                  {formatMessage(t.filesCountHashed, { x: formatCount(counts.hashed, locale) })}
                </Badge>
                {counts.identical > 0 && (
                  <Badge variant="light" color="blue" tt="none" data-testid="count-identical">
                    {formatMessage(t.filesCountIdentical, {
                      x: formatCount(counts.identical, locale),
                    })}
                  </Badge>
                )}
                {counts.failed > 0 && (
                  <Badge variant="light" color="red" tt="none" data-testid="count-failed">
                    {formatMessage(t.filesCountFailed, { x: counts.failed })}
                  </Badge>
                )}
                {counts.skipped > 0 && (
                  <Badge variant="light" color="yellow" tt="none" data-testid="count-skipped">
                    {formatMessage(t.filesCountSkipped, { x: counts.skipped })}
                  </Badge>
                )}
                {summary && (
                  <RunStats totalBytes={summary.totalBytes} elapsedMs={summary.elapsedMs} />
                )}
              </Group>
              {summary && counts.listed === 2 && counts.hashed === 2 && (
                <Alert
                  variant="light"
                  color={counts.identical === 2 ? 'green' : 'orange'}
                  icon={<IconInfoCircle size={18} />}
                  data-testid="files-pair"
                  data-identical={counts.identical === 2}
                >
                  {counts.identical === 2 ? t.filesPairIdentical : t.filesPairDiffer}
                </Alert>
              )}
              {summary && counts.listed > 2 && duplicates.groups > 0 && (
                <Text size="sm" data-testid="files-duplicates">
                  {formatMessage(
                    duplicates.groups === 1 ? t.filesDuplicateSummaryOne : t.filesDuplicateSummary,
                    {
                      size: formatBytes(duplicates.wastedBytes, locale),
                      files: formatCount(duplicates.files, locale),
                      groups: formatCount(duplicates.groups, locale),
                    },
                  )}
                </Text>
              )}
              {summary?.partial && (
                <Alert
                  variant="light"
                  color="orange"
                  icon={<IconInfoCircle size={18} />}
                  data-testid="files-partial"
                >
                  {formatMessage(t.filesPartial, { x: counts.notHashed })}
                </Alert>
              )}
              {shownSaved !== null && (
                <Alert
                  variant="light"
                  color="green"
                  icon={<IconCheck size={18} />}
                  data-testid="checksum-saved"
                  role="status"
                >
                  <Group justify="space-between" wrap="nowrap" gap={12}>
                    <Text
                      size="sm"
                      style={{ overflowWrap: 'anywhere' }}
                      data-testid="checksum-saved-path"
                    >
                      {shownSaved.path === null
                        ? t.checksumSaved
                        : formatMessage(t.checksumSavedTo, { path: displayPath(shownSaved.path) })}
                    </Text>
                    {shownSaved.path !== null && (
                      <Button
                        size="xs"
                        variant="default"
                        leftSection={<IconFolderOpen size={14} />}
                        onClick={() => shownSaved.path !== null && openSavedFolder(shownSaved.path)}
                        data-testid="checksum-saved-open"
                      >
                        {t.openFolder}
                      </Button>
                    )}
                  </Group>
                  {shownSaved.unread.length > 0 && (
                    <Stack gap={2} mt={8} data-testid="checksum-unread">
                      <Text size="sm">
                        {formatMessage(
                          shownSaved.unread.length === 1
                            ? t.checksumUnreadOne
                            : t.checksumUnreadMany,
                          { x: shownSaved.unread.length },
                        )}
                      </Text>
                      <PathNames
                        paths={shownSaved.unread}
                        shown={SHOWN_CHOICES}
                        testId="checksum-unread-name"
                      />
                    </Stack>
                  )}
                </Alert>
              )}
              {shownLeftOut !== null && (
                <ChecksumLeftOut paths={shownLeftOut} shown={SHOWN_CHOICES} />
              )}
              <Group justify="space-between" align="flex-end" gap={10}>
                <Group gap={10} align="flex-end">
                  <SegmentedControl
                    value={view}
                    onChange={(value) => setView(value as FilesView)}
                    data={[
                      { value: 'all', label: t.filesViewAll },
                      { value: 'identical', label: t.filesViewIdentical },
                      { value: 'problems', label: t.filesViewProblems },
                    ]}
                    data-testid="files-view"
                  />
                  <TextInput
                    size="xs"
                    w={200}
                    leftSection={<IconSearch size={14} />}
                    placeholder={t.filterByName}
                    aria-label={t.filterByName}
                    value={filter}
                    onChange={(event) => setFilter(event.currentTarget.value)}
                    data-testid="files-filter"
                  />
                </Group>
                <Group gap={10} align="flex-end">
                  {algorithms.length > 1 && (
                    <Select
                      size="xs"
                      w={160}
                      aria-label={t.filesShownDigest}
                      data={algorithms}
                      value={columnLabel}
                      onChange={(value) => setChosenColumn(value)}
                      allowDeselect={false}
                      data-testid="files-digest-select"
                    />
                  )}
                  <Tooltip label={t.copyAll} withArrow disabled={!hasDigests}>
                    <Button
                      size="xs"
                      variant={isCopied('all') ? 'light' : 'default'}
                      color={isCopied('all') ? 'green' : undefined}
                      leftSection={
                        isCopied('all') ? <IconCheck size={14} /> : <IconCopy size={14} />
                      }
                      disabled={!hasDigests}
                      onClick={copyAll}
                      data-testid="files-copy-all"
                    >
                      {isCopied('all') ? t.copied : t.copyAll}
                    </Button>
                  </Tooltip>
                </Group>
              </Group>
              {rowCount === 0 ? (
                <Text size="sm" c="dimmed" ta="center" py="md" data-testid="files-empty-view">
                  {t.filesEmptyView}
                </Text>
              ) : (
                <FileTable
                  rowCount={rowCount}
                  columns={columns}
                  version={version}
                  label={t.manyFiles}
                  sort={sort}
                  onSort={onSort}
                  rowMenu={(position) => {
                    const current = rowAt(position);
                    if (!current) return [];
                    const digest = current.hashes?.[column];
                    const line = rowLine(current, column, uppercaseHashes);
                    const items: FileTableMenuItem[] = [];
                    if (digest !== undefined && line !== null) {
                      items.push(
                        {
                          label: t.copyDigest,
                          testId: 'row-menu-copy-digest',
                          icon: <IconCopy size={14} />,
                          onClick: () =>
                            copyText(applyHashCase(digest, uppercaseHashes), indexAt(position)),
                        },
                        {
                          label: t.copyChecksumLine,
                          testId: 'row-menu-copy-line',
                          icon: <IconListDetails size={14} />,
                          onClick: () => copyText(line, indexAt(position)),
                        },
                      );
                    }
                    items.push({
                      label: t.openContainingFolder,
                      testId: 'row-menu-open-folder',
                      icon: <IconFolderOpen size={14} />,
                      onClick: () => openSavedFolder(fullPath(table.root, current.path)),
                    });
                    return items;
                  }}
                  height="max(380px, calc(100vh - 460px))"
                  rowHeight={(position) => {
                    const current = rowAt(position);
                    return current?.status === 'failed' && reasonIsExplained(current.reason)
                      ? TALL_ROW_HEIGHT
                      : ROW_HEIGHT;
                  }}
                  rowProps={(position) => {
                    const current = rowAt(position);
                    return {
                      'data-status': current?.status,
                      'data-group':
                        current?.group === undefined ? undefined : String(current.group),
                    };
                  }}
                />
              )}
            </Stack>
          )}
        </Stack>
      </Container>
    </>
  );
}

export default ManyFilesPage;
