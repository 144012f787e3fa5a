// Many files and whole folders at once: choose them, hash them on every core, watch the rows
// stream in, spot identical files, and save a checksum list or export the table. The state lives
// in FilesProvider above the router, so leaving the page keeps a running calculation going.

import {
  ActionIcon,
  Alert,
  Badge,
  Box,
  Button,
  Card,
  Container,
  Group,
  SegmentedControl,
  Select,
  Stack,
  Text,
  Tooltip,
} from '@mantine/core';
import { IconCheck, IconCopy, IconFiles, IconFolder, IconInfoCircle } from '@tabler/icons-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { errorText } from '../bridge/commands';
import type { ChecksumEntry, ExportedFile } from '../bridge/filesCommands';
import { exportFileHashes, selectFiles, selectFolders } from '../bridge/filesCommands';
import { ErrorDialog } from '../components/ErrorDialog';
import { ExportMenu } from '../components/ExportMenu';
import { FileTable, type FileTableColumn } from '../components/files/FileTable';
import { SaveChecksumMenu } from '../components/files/SaveChecksumMenu';
import { PageHeader } from '../components/PageHeader';
import { ProgressRow } from '../components/ProgressRow';
import { RunStats } from '../components/RunStats';
import { useBriefSuccess } from '../components/useBriefSuccess';
import { useMountedRef } from '../components/useMountedRef';
import type { MessageKey } from '../i18n/messages';
import { ALL_ALGORITHMS, type AlgorithmKey } from '../lib/algorithms';
import { writeClipboardText } from '../lib/clipboard';
import { formatBytes } from '../lib/format';
import { applyHashCase } from '../lib/formatHash';
import { formatMessage } from '../lib/formatMessage';
import { displayPath, displayPathOnOneLine } from '../lib/pagePath';
import {
  type FileRow,
  type FileRowStatus,
  type FilesView,
  useFiles,
  useFilesActions,
} from '../state/files';
import { useHashAlgorithms } from '../state/hash';
import { useHashDisplay, useLocale } from '../state/settings';
import { useTableView } from '../state/table';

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
  const { t } = useLocale();
  const { hasEnabledAlgorithms } = useHashAlgorithms();
  const { uppercaseHashes } = useHashDisplay();
  const { files, table, runFilesCalculation } = useFiles();
  const { setFilesSelection, clearFiles, cancelFilesCalculation, setFilesError } =
    useFilesActions();

  const mounted = useMountedRef();
  const dialogBusy = useRef(false);
  const loadingMirror = useRef(files.loading);
  useEffect(() => {
    loadingMirror.current = files.loading;
  });

  const [view, setView] = useState<FilesView>('all');
  const rows = useTableView(table, view);
  const { version, rowCount, indexAt, rowAt } = rows;
  const [chosenColumn, setChosenColumn] = useState<string | null>(null);
  // A copy's look belongs to the row (or all rows) at the table's version it was made at.
  const copyFeedback = useBriefSuccess(setFilesError);
  const copySubject = (what: number | 'all') => `${version}:${what}`;
  // The names the last saved checksum list had to leave out, for the rows it was saved from.
  const [leftOut, setLeftOut] = useState<{ version: number; paths: string[] } | null>(null);

  const openDialog = (select: () => Promise<string[] | null>) => {
    if (files.loading || dialogBusy.current) return;
    dialogBusy.current = true;
    select()
      .then((paths) => {
        if (paths !== null && mounted.current && !loadingMirror.current) setFilesSelection(paths);
      })
      .catch((reason: unknown) => {
        if (mounted.current) setFilesError(errorText(reason));
      })
      .finally(() => {
        dialogBusy.current = false;
      });
  };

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
        header: t.filesColumnPath,
        width: 'minmax(0, 5fr)',
        render: (position) => {
          const current = row(position);
          return current ? <PathCell path={displayPath(current.path)} /> : null;
        },
      },
      {
        id: 'size',
        header: t.filesColumnSize,
        width: '84px',
        align: 'right',
        render: (position) => {
          const current = row(position);
          if (!current || current.status === 'skipped' || current.status === 'failed') return null;
          return (
            <Text size="sm" c="dimmed">
              {formatBytes(current.size)}
            </Text>
          );
        },
      },
      {
        id: 'status',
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
        header: t.filesColumnIdentical,
        width: '84px',
        render: (position) => {
          const group = row(position)?.group;
          if (group === undefined) return null;
          return (
            <Badge
              size="sm"
              variant="filled"
              color={GROUP_COLORS[(group - 1) % GROUP_COLORS.length]}
              aria-label={formatMessage(t.filesIdenticalGroup, { x: group })}
              title={formatMessage(t.filesIdenticalGroup, { x: group })}
              data-testid="file-row-group"
            >
              {`= ${group}`}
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
            <Text size="xs" ff="monospace" truncate="end" data-testid="file-row-digest">
              {digest === undefined ? '' : applyHashCase(digest, uppercaseHashes)}
            </Text>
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

  const checksumEntries = (): ChecksumEntry[] =>
    table.rows.flatMap((current) => {
      const digest = current.hashes?.[column];
      return current.status === 'hashed' && digest !== undefined
        ? [{ path: current.path, hash: digest }]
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
  const shownLeftOut =
    leftOut !== null && leftOut.version === version && leftOut.paths.length > 0
      ? leftOut.paths
      : null;
  const onChecksumSaved = (paths: string[]) => {
    if (mounted.current) setLeftOut({ version, paths });
  };

  return (
    <>
      <PageHeader title={t.manyFiles} subtitle={t.manyFilesSubtitle} />
      <Container size="lg" py="md">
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
          {!hasEnabledAlgorithms && (
            <Text size="sm" c="orange" data-testid="no-algorithms">
              {t.noAlgorithmsEnabled}
            </Text>
          )}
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
                onClick={() => void runFilesCalculation()}
                disabled={files.selection.length === 0 || !hasEnabledAlgorithms}
                data-testid="files-calculate-button"
              >
                {t.calculate}
              </Button>
            </Group>
          )}
          {hasRows && (
            <Stack gap={10} data-testid="files-results">
              <Group gap={8} data-testid="files-counts">
                <Badge variant="light" color="green" tt="none" data-testid="count-hashed">
                  {formatMessage(t.filesCountHashed, { x: counts.hashed })}
                </Badge>
                {counts.identical > 0 && (
                  <Badge variant="light" color="blue" tt="none" data-testid="count-identical">
                    {formatMessage(t.filesCountIdentical, { x: counts.identical })}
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
              {shownLeftOut !== null && (
                <Alert
                  variant="light"
                  color="orange"
                  icon={<IconInfoCircle size={18} />}
                  data-testid="checksum-left-out"
                >
                  <Text size="sm">
                    {formatMessage(t.checksumLeftOut, { x: shownLeftOut.length })}
                  </Text>
                  {shownLeftOut.slice(0, SHOWN_CHOICES).map((path) => (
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
                  {shownLeftOut.length > SHOWN_CHOICES && (
                    <Text size="sm" c="dimmed">
                      {formatMessage(t.filesChosenMore, {
                        x: shownLeftOut.length - SHOWN_CHOICES,
                      })}
                    </Text>
                  )}
                </Alert>
              )}
              <Group justify="space-between" align="flex-end" gap={10}>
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
                  height="max(280px, calc(100vh - 460px))"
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
