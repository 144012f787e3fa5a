// Verify a checksum list: open one (or drop it on the window), and every file it names is checked
// on every core, with one verdict per entry, a count per verdict, the problems on their own, and
// the report exported like the other tables. The state lives in VerifyProvider above the router.

import {
  Alert,
  Badge,
  Box,
  Button,
  Card,
  Container,
  Group,
  SegmentedControl,
  Stack,
  Switch,
  Text,
  TextInput,
} from '@mantine/core';
import {
  IconAlertTriangle,
  IconCircleCheck,
  IconCopy,
  IconFileCheck,
  IconFolderOpen,
  IconInfoCircle,
  IconListDetails,
  IconSearch,
} from '@tabler/icons-react';
import { type RefObject, useMemo, useRef, useState } from 'react';
import { errorText } from '../bridge/commands';
import { openContainingFolder } from '../bridge/filesCommands';
import {
  type AlgorithmChoice,
  exportVerifyReport,
  type ListRefusal,
  selectChecksumList,
  type VerifyReportRow,
} from '../bridge/verifyCommands';
import { ErrorDialog } from '../components/ErrorDialog';
import { ExportMenu } from '../components/ExportMenu';
import { DigestText } from '../components/files/DigestText';
import {
  FileTable,
  type FileTableColumn,
  type FileTableMenuItem,
  type FileTableSort,
  ROW_HEIGHT,
  TALL_ROW_HEIGHT,
} from '../components/files/FileTable';
import { PageHeader } from '../components/PageHeader';
import { PlainReason, reasonIsExplained } from '../components/PlainReason';
import { ProgressRow } from '../components/ProgressRow';
import { RunStats } from '../components/RunStats';
import { listSignatureHalf, SignatureRow } from '../components/signatures/SignatureRow';
import { useMountedRef } from '../components/useMountedRef';
import { useResultsFocus } from '../components/useResultsFocus';
import type { MessageKey } from '../i18n/messages';
import { writeClipboardText } from '../lib/clipboard';
import { formatCount } from '../lib/format';
import { applyHashCase } from '../lib/formatHash';
import { formatMessage } from '../lib/formatMessage';
import { displayPath } from '../lib/pagePath';
import { usePageShortcuts } from '../state/pageShortcuts';
import { useHashDisplay, useLocale } from '../state/settings';
import { pathFilter, useArrangedView, useTableView } from '../state/table';
import {
  useVerify,
  useVerifyActions,
  type VerifyRow,
  type VerifyRowStatus,
  type VerifyView,
} from '../state/verify';

const STATUS_LOOK: Record<VerifyRowStatus, { key: MessageKey; color: string }> = {
  pending: { key: 'verifyStatusPending', color: 'gray' },
  ok: { key: 'verifyStatusOk', color: 'green' },
  mismatch: { key: 'verifyStatusMismatch', color: 'red' },
  missing: { key: 'verifyStatusMissing', color: 'orange' },
  unreadable: { key: 'verifyStatusUnreadable', color: 'orange' },
  notRegular: { key: 'verifyStatusNotRegular', color: 'yellow' },
  unsupported: { key: 'verifyStatusUnsupported', color: 'grape' },
  notChecked: { key: 'verifyStatusNotChecked', color: 'gray' },
};

const COUNT_BADGES: { status: VerifyRowStatus; key: MessageKey }[] = [
  { status: 'ok', key: 'verifyCountOk' },
  { status: 'mismatch', key: 'verifyCountMismatch' },
  { status: 'missing', key: 'verifyCountMissing' },
  { status: 'unreadable', key: 'verifyCountUnreadable' },
  { status: 'notRegular', key: 'verifyCountNotRegular' },
  { status: 'unsupported', key: 'verifyCountUnsupported' },
];

const REFUSAL_TEXT: Record<ListRefusal['id'], MessageKey> = {
  cksum: 'verifyRefusedCksum',
};

/** In the page's language; a refusal this page does not know yet keeps the core's English. */
function refusalText(t: Record<MessageKey, string>, refusal: ListRefusal): string {
  const key: MessageKey | undefined = REFUSAL_TEXT[refusal.id];
  return key === undefined ? refusal.reason : t[key];
}

const SHOWN_UNREADABLE_LINES = 5;

/** Verdicts of files that were never compared: the list names them, the folder does not hold them. */
const CANNOT_CHECK: ReadonlySet<VerifyRowStatus> = new Set([
  'missing',
  'unreadable',
  'notRegular',
  'unsupported',
]);

const SHOWN_NAMES = 3;

const VERDICT_ORDER: Record<VerifyRowStatus, number> = {
  mismatch: 0,
  unreadable: 1,
  missing: 2,
  notRegular: 3,
  unsupported: 4,
  notChecked: 5,
  pending: 6,
  ok: 7,
};

/** How the sortable columns order two rows, ascending: by the verdict, problems come first. */
const VERIFY_SORTS: Record<
  string,
  (a: VerifyRow, b: VerifyRow, collator: Intl.Collator) => number
> = {
  line: (a, b) => a.line - b.line,
  path: (a, b, collator) => collator.compare(a.path, b.path),
  result: (a, b) => VERDICT_ORDER[a.status] - VERDICT_ORDER[b.status],
};

/** The good verdict of a list of which only some files are here. */
function hereGoodText(
  t: Record<MessageKey, string>,
  rows: readonly { path: string; status: VerifyRowStatus }[],
  missing: number,
): string {
  const here = rows.filter((row) => row.status === 'ok');
  const only = here.length === 1 ? here[0] : undefined;
  if (only !== undefined) {
    return formatMessage(t.verifyHereOneGood, { name: displayPath(only.path), x: missing });
  }
  return formatMessage(t.verifyHereAllGood, { x: missing });
}

/** The first few names of a banner, and how many more there are. */
function namesText(t: Record<MessageKey, string>, paths: readonly string[]): string {
  const shown = paths.slice(0, SHOWN_NAMES).map(displayPath).join(', ');
  if (paths.length <= SHOWN_NAMES) return shown;
  return `${shown} ${formatMessage(t.filesChosenMore, { x: paths.length - SHOWN_NAMES })}`;
}

function choiceText(t: Record<MessageKey, string>, choice: AlgorithmChoice): string {
  const values = {
    chosen: choice.chosen,
    candidates: choice.candidates.join(', '),
    path: displayPath(choice.path ?? ''),
    line: String(choice.line ?? ''),
  };
  if (choice.why === 'matched') return formatMessage(t.verifyChoiceMatched, values);
  if (choice.why === 'noneMatched') return formatMessage(t.verifyChoiceNoneMatched, values);
  return formatMessage(t.verifyChoiceNothingToTry, values);
}

export function VerifyPage() {
  const { t, locale } = useLocale();
  const { uppercaseHashes } = useHashDisplay();
  const { verify, table } = useVerify();
  const { verifyList, verifyAgain, clearVerify, cancelVerify, setVerifyError } = useVerifyActions();
  const mounted = useMountedRef();
  const dialogBusy = useRef(false);
  const [view, setView] = useState<'all' | 'problems'>('all');
  // The user's choice holds for the list it was made on; a new list starts from the default.
  const [hereChoice, setHereChoice] = useState<{ list: string | null; on: boolean } | null>(null);
  const counts = table.counts;
  const listed = table.rows.length;
  // A distribution's list of which only one or two files were downloaded: most of it is missing,
  // and those files are not a problem but a choice (sha256sum --ignore-missing).
  const hereByDefault = counts.missing > 0 && counts.missing > listed - counts.missing;
  const onlyHere =
    counts.missing > 0 &&
    (hereChoice !== null && hereChoice.list === verify.listPath ? hereChoice.on : hereByDefault);
  const tableView: VerifyView = onlyHere ? (view === 'all' ? 'here' : 'problemsHere') : view;
  const [filter, setFilter] = useState('');
  const [sort, setSort] = useState<FileTableSort | null>(null);
  const matches = useMemo(() => pathFilter<VerifyRow>(filter, displayPath), [filter]);
  const compare = useMemo(() => {
    if (sort === null) return null;
    const order = VERIFY_SORTS[sort.column];
    if (order === undefined) return null;
    const sign = sort.descending ? -1 : 1;
    const collator = new Intl.Collator(locale, { numeric: true });
    return (a: VerifyRow, b: VerifyRow) => sign * order(a, b, collator);
  }, [sort, locale]);
  const rows = useArrangedView(useTableView(table, tableView), { matches, compare });
  const onSort = (column: string) =>
    setSort((current) =>
      current?.column === column
        ? { column, descending: !current.descending }
        : { column, descending: false },
    );
  const { version, rowCount, rowAt } = rows;

  const openList = () => {
    if (verify.loading || dialogBusy.current) return;
    dialogBusy.current = true;
    selectChecksumList()
      .then((path) => {
        if (path !== null && mounted.current) verifyList(path);
      })
      .catch((reason: unknown) => {
        if (mounted.current) setVerifyError(errorText(reason));
      })
      .finally(() => {
        dialogBusy.current = false;
      });
  };

  // A list changed after it was signed is not the publisher's: its matches confirm nothing, so
  // no OK of it is shown green.
  const untrusted = table.signatures?.[0]?.state === 'bad';

  const copy = (text: string) => {
    writeClipboardText(text).catch((reason: unknown) => setVerifyError(errorText(reason)));
  };
  const openFolderOf = (folder: string, path: string) => {
    const full = path.startsWith('/') ? path : `${folder.replace(/\/$/, '')}/${path}`;
    openContainingFolder(full).catch((reason: unknown) => {
      if (mounted.current) setVerifyError(errorText(reason));
    });
  };

  const focus = useResultsFocus(verify.loading, table.rows.length > 0);
  usePageShortcuts({
    chooseFile: verify.loading ? undefined : openList,
    calculate: !verify.loading && verify.listPath !== null ? verifyAgain : undefined,
    cancel: verify.loading && !verify.cancelling ? cancelVerify : undefined,
  });

  // biome-ignore lint/correctness/useExhaustiveDependencies: the rows change in place; the version says when
  const columns = useMemo<FileTableColumn[]>(
    () => [
      {
        id: 'line',
        sortable: true,
        header: t.verifyColumnLine,
        width: '56px',
        align: 'right',
        render: (position) => (
          <Text size="sm" c="dimmed" pr={8}>
            {rowAt(position)?.line}
          </Text>
        ),
      },
      {
        id: 'path',
        sortable: true,
        header: t.filesColumnPath,
        width: 'minmax(0, 5fr)',
        render: (position) => {
          const row = rowAt(position);
          if (!row) return null;
          const path = displayPath(row.path);
          return (
            <Text size="sm" truncate="start" title={path} data-testid="verify-row-path">
              {path}
            </Text>
          );
        },
      },
      {
        id: 'algorithm',
        header: t.verifyColumnAlgorithm,
        width: '110px',
        render: (position) => (
          <Text size="xs" c="dimmed">
            {rowAt(position)?.algorithm}
          </Text>
        ),
      },
      {
        id: 'result',
        sortable: true,
        header: t.verifyColumnResult,
        width: '150px',
        render: (position) => {
          const row = rowAt(position);
          if (!row) return null;
          const look = STATUS_LOOK[row.status];
          const title =
            row.status === 'unsupported'
              ? formatMessage(t.verifyUnsupportedTitle, { algorithm: row.algorithm })
              : row.reason;
          return (
            <Badge
              size="sm"
              variant="light"
              color={untrusted && row.status === 'ok' ? 'gray' : look.color}
              title={title}
              data-testid="verify-row-verdict"
            >
              {t[look.key]}
            </Badge>
          );
        },
      },
      {
        id: 'digest',
        header: t.verifyExpected,
        width: 'minmax(0, 4fr)',
        render: (position) => {
          const row = rowAt(position);
          if (!row) return null;
          if (row.reason !== undefined) {
            return <PlainReason reason={row.reason} testId="verify-row-reason" />;
          }
          const expected = applyHashCase(row.expected, uppercaseHashes);
          if (row.status !== 'mismatch') {
            return <DigestText digest={expected} testId="verify-row-digest" />;
          }
          // Both digests, one above the other, so the eye sees where they part without a tooltip.
          const actual = row.actual === undefined ? '' : applyHashCase(row.actual, uppercaseHashes);
          return (
            <Box
              title={`${t.verifyExpected}: ${expected}\n${t.verifyActual}: ${actual}`}
              data-testid="verify-row-digest"
            >
              <DigestText digest={expected} testId="verify-row-expected" />
              <DigestText
                digest={actual}
                c="var(--mantine-color-red-light-color)"
                fw={600}
                testId="verify-row-actual"
              />
            </Box>
          );
        },
      },
    ],
    [t, rows, uppercaseHashes, untrusted],
  );

  const hasRows = table.rows.length > 0;
  const summary = verify.summary;
  const problems =
    counts.mismatch +
    (onlyHere ? 0 : counts.missing) +
    counts.unreadable +
    counts.notRegular +
    counts.unsupported +
    counts.notChecked;
  const refusal = summary?.refusal ?? null;
  const mismatched: string[] = [];
  const notChecked: string[] = [];
  if (summary) {
    for (const row of table.rows) {
      if (row.status === 'mismatch') mismatched.push(row.path);
      else if (CANNOT_CHECK.has(row.status) && !(onlyHere && row.status === 'missing')) {
        notChecked.push(row.path);
      }
    }
  }
  const unreadableLines = table.unreadableLines;
  // Not one line named a file: this was some other file, and its lines one by one say nothing.
  const notAList = summary !== null && refusal === null && !hasRows && unreadableLines.length > 0;

  const reportRows = (uppercase: boolean): VerifyReportRow[] =>
    table.rows.map((row) => ({
      line: row.line,
      path: row.path,
      algorithm: row.algorithm,
      // A verdict that trails the run's answer may still be on its way: not checked, as of now.
      verdict: row.status === 'pending' ? 'notChecked' : row.status,
      expected: applyHashCase(row.expected, uppercase),
      actual: row.actual === undefined ? undefined : applyHashCase(row.actual, uppercase),
      reason: row.reason,
    }));

  return (
    <>
      <PageHeader title={t.verify} subtitle={t.verifySubtitle} />
      <Container fluid py="md">
        <ErrorDialog
          opened={verify.error !== null}
          title={t.errorTitle}
          message={verify.error ?? ''}
          onClose={() => setVerifyError(null)}
        />
        <Stack gap={16}>
          <Card withBorder>
            <Stack gap={12}>
              <Group gap={12}>
                <Button
                  leftSection={<IconFileCheck size={16} />}
                  onClick={openList}
                  disabled={verify.loading}
                  data-testid="choose-checksum-list"
                >
                  {t.chooseChecksumList}
                </Button>
              </Group>
              <Box data-testid="verify-list-path">
                <Text
                  size="sm"
                  c={verify.listPath === null ? 'dimmed' : undefined}
                  style={{ overflowWrap: 'anywhere' }}
                >
                  {verify.listPath === null ? t.verifyNothingChosen : displayPath(verify.listPath)}
                </Text>
              </Box>
            </Stack>
          </Card>
          {verify.loading ? (
            <ProgressRow run="verify" cancelling={verify.cancelling} onCancel={cancelVerify} />
          ) : (
            <Group justify="space-between" align="center">
              <Group gap={10}>
                {(verify.listPath !== null || hasRows) && (
                  <Button variant="default" onClick={clearVerify} data-testid="verify-clear-button">
                    {t.clear}
                  </Button>
                )}
                {hasRows && (
                  <ExportMenu
                    rows={reportRows}
                    write={exportVerifyReport}
                    subject={version}
                    onError={setVerifyError}
                  />
                )}
              </Group>
              <Button
                ref={focus.idle}
                onClick={verifyAgain}
                disabled={verify.listPath === null}
                data-testid="verify-again-button"
              >
                {t.verifyAgain}
              </Button>
            </Group>
          )}
          {refusal !== null && (
            <Alert
              variant="light"
              color="red"
              icon={<IconAlertTriangle size={18} />}
              data-testid="verify-refused"
              data-refusal={refusal.id}
            >
              {refusalText(t, refusal)}
            </Alert>
          )}
          <SignatureRow
            checks={table.signatures}
            onKeyAdded={verifyAgain}
            testId="verify-signature"
          />
          {notAList && (
            <Alert
              variant="light"
              color="red"
              icon={<IconAlertTriangle size={18} />}
              data-testid="verify-not-a-list"
              role="alert"
            >
              {t.verifyNotAList}
            </Alert>
          )}
          {(hasRows || unreadableLines.length > 0) && !notAList && (
            <Stack
              gap={10}
              ref={focus.results as RefObject<HTMLDivElement>}
              tabIndex={-1}
              aria-label={t.verifyResults}
              data-testid="verify-results"
            >
              <Group gap={8} data-testid="verify-counts">
                {COUNT_BADGES.filter(({ status }) => status === 'ok' || counts[status] > 0).map(
                  ({ status, key }) => (
                    <Badge
                      key={status}
                      variant="light"
                      color={untrusted && status === 'ok' ? 'gray' : STATUS_LOOK[status].color}
                      tt="none"
                      data-testid={`verify-count-${status}`}
                    >
                      {formatMessage(t[key], { x: formatCount(counts[status], locale) })}
                    </Badge>
                  ),
                )}
                {unreadableLines.length > 0 && (
                  <Badge
                    variant="light"
                    color="grape"
                    tt="none"
                    data-testid="verify-count-unreadable-lines"
                  >
                    {formatMessage(t.verifyCountUnreadableLines, { x: unreadableLines.length })}
                  </Badge>
                )}
                {summary && (
                  <RunStats rateBytes={summary.totalBytes} elapsedMs={summary.elapsedMs} />
                )}
              </Group>
              {summary?.partial && (
                <Alert variant="light" color="orange" data-testid="verify-partial">
                  {formatMessage(t.verifyPartial, { x: counts.notChecked })}
                </Alert>
              )}
              {summary && mismatched.length > 0 && (
                <Alert
                  variant="light"
                  color="red"
                  icon={<IconAlertTriangle size={18} />}
                  data-testid="verify-mismatch"
                  role="alert"
                >
                  {formatMessage(
                    mismatched.length === 1 ? t.verifyMismatchOne : t.verifyMismatchMany,
                    { x: mismatched.length, names: namesText(t, mismatched) },
                  )}
                </Alert>
              )}
              {summary && notChecked.length > 0 && (
                <Alert
                  variant="light"
                  color="orange"
                  icon={<IconAlertTriangle size={18} />}
                  data-testid="verify-not-checked"
                >
                  {formatMessage(
                    notChecked.length === 1 ? t.verifyNotCheckedOne : t.verifyNotCheckedMany,
                    { x: notChecked.length, names: namesText(t, notChecked) },
                  )}
                </Alert>
              )}
              {summary && !summary.partial && problems === 0 && hasRows && !untrusted && (
                <Alert
                  variant="light"
                  color="green"
                  icon={<IconCircleCheck size={18} />}
                  data-testid="verify-all-good"
                  role="status"
                >
                  {onlyHere ? hereGoodText(t, table.rows, counts.missing) : t.verifyAllGood}{' '}
                  {/* Its own line: the verdict before it may end without a full stop. */}
                  <span data-testid="verify-signature-half" style={{ display: 'block' }}>
                    {listSignatureHalf(t, table.signatures ?? [])}
                  </span>
                </Alert>
              )}
              {summary && untrusted && (
                <Alert variant="filled" color="red" data-testid="verify-untrusted" role="alert">
                  {t.verifySignatureBadSummary}
                </Alert>
              )}
              {summary?.choices.map((choice) => (
                <Alert
                  key={choice.candidates.join()}
                  variant="light"
                  color="blue"
                  icon={<IconInfoCircle size={18} />}
                  data-testid="verify-choice"
                >
                  {choiceText(t, choice)}
                </Alert>
              ))}
              {table.lenientLines > 0 && (
                <Alert variant="light" color="gray" data-testid="verify-lenient">
                  {formatMessage(t.verifyLenient, { x: table.lenientLines })}
                </Alert>
              )}
              {unreadableLines.length > 0 && (
                <Alert variant="light" color="grape" data-testid="verify-unreadable-lines">
                  <Stack gap={2}>
                    {unreadableLines.slice(0, SHOWN_UNREADABLE_LINES).map((line) => (
                      <Text key={line.line} size="sm">
                        {formatMessage(t.verifyUnreadableLine, {
                          line: String(line.line),
                          reason: line.reason,
                        })}
                      </Text>
                    ))}
                    {unreadableLines.length > SHOWN_UNREADABLE_LINES && (
                      <Text size="sm" c="dimmed">
                        {formatMessage(t.filesChosenMore, {
                          x: unreadableLines.length - SHOWN_UNREADABLE_LINES,
                        })}
                      </Text>
                    )}
                  </Stack>
                </Alert>
              )}
              {counts.missing > 0 && (
                <Switch
                  checked={onlyHere}
                  onChange={(event) =>
                    setHereChoice({ list: verify.listPath, on: event.currentTarget.checked })
                  }
                  label={t.verifyOnlyHere}
                  data-testid="verify-only-here"
                />
              )}
              {hasRows && (
                <Group gap={10} align="flex-end">
                  <SegmentedControl
                    value={view}
                    onChange={(value) => setView(value === 'problems' ? 'problems' : 'all')}
                    data={[
                      { value: 'all', label: t.filesViewAll },
                      { value: 'problems', label: t.verifyViewProblems },
                    ]}
                    data-testid="verify-view"
                  />
                  <TextInput
                    size="xs"
                    w={200}
                    leftSection={<IconSearch size={14} />}
                    placeholder={t.filterByName}
                    aria-label={t.filterByName}
                    value={filter}
                    onChange={(event) => setFilter(event.currentTarget.value)}
                    data-testid="verify-filter"
                  />
                </Group>
              )}
              {hasRows &&
                (rowCount === 0 ? (
                  <Text size="sm" c="dimmed" ta="center" py="md" data-testid="verify-empty-view">
                    {t.filesEmptyView}
                  </Text>
                ) : (
                  <FileTable
                    rowCount={rowCount}
                    columns={columns}
                    version={version}
                    label={t.verify}
                    sort={sort}
                    onSort={onSort}
                    rowMenu={(position) => {
                      const row = rowAt(position);
                      if (!row) return [];
                      const expected = applyHashCase(row.expected, uppercaseHashes);
                      const items: FileTableMenuItem[] = [
                        {
                          label: t.copyDigest,
                          testId: 'row-menu-copy-digest',
                          icon: <IconCopy size={14} />,
                          onClick: () => copy(expected),
                        },
                        {
                          label: t.copyChecksumLine,
                          testId: 'row-menu-copy-line',
                          icon: <IconListDetails size={14} />,
                          onClick: () => copy(`${expected}  ${displayPath(row.path)}`),
                        },
                      ];
                      if (table.folder !== null) {
                        const folder = table.folder;
                        items.push({
                          label: t.openContainingFolder,
                          testId: 'row-menu-open-folder',
                          icon: <IconFolderOpen size={14} />,
                          onClick: () => openFolderOf(folder, row.path),
                        });
                      }
                      return items;
                    }}
                    height="max(280px, calc(100vh - 480px))"
                    rowProps={(position) => ({ 'data-status': rowAt(position)?.status })}
                    rowHeight={(position) => {
                      const row = rowAt(position);
                      return row?.status === 'mismatch' || reasonIsExplained(row?.reason)
                        ? TALL_ROW_HEIGHT
                        : ROW_HEIGHT;
                    }}
                  />
                ))}
            </Stack>
          )}
        </Stack>
      </Container>
    </>
  );
}

export default VerifyPage;
