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
  Text,
} from '@mantine/core';
import { IconAlertTriangle, IconFileCheck, IconInfoCircle } from '@tabler/icons-react';
import { useMemo, useRef, useState } from 'react';
import { errorText } from '../bridge/commands';
import {
  type AlgorithmChoice,
  exportVerifyReport,
  type ListRefusal,
  selectChecksumList,
  type VerifyReportRow,
} from '../bridge/verifyCommands';
import { ErrorDialog } from '../components/ErrorDialog';
import { ExportMenu } from '../components/ExportMenu';
import { FileTable, type FileTableColumn } from '../components/files/FileTable';
import { PageHeader } from '../components/PageHeader';
import { ProgressRow } from '../components/ProgressRow';
import { RunStats } from '../components/RunStats';
import { useMountedRef } from '../components/useMountedRef';
import type { MessageKey } from '../i18n/messages';
import { applyHashCase } from '../lib/formatHash';
import { formatMessage } from '../lib/formatMessage';
import { displayPath } from '../lib/pagePath';
import { useHashDisplay, useLocale } from '../state/settings';
import { useTableView } from '../state/table';
import {
  useVerify,
  useVerifyActions,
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
  const { t } = useLocale();
  const { uppercaseHashes } = useHashDisplay();
  const { verify, table } = useVerify();
  const { verifyList, verifyAgain, clearVerify, cancelVerify, setVerifyError } = useVerifyActions();
  const mounted = useMountedRef();
  const dialogBusy = useRef(false);
  const [view, setView] = useState<VerifyView>('all');
  const rows = useTableView(table, view);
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

  // biome-ignore lint/correctness/useExhaustiveDependencies: the rows change in place; the version says when
  const columns = useMemo<FileTableColumn[]>(
    () => [
      {
        id: 'line',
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
              color={look.color}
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
            return (
              <Text size="xs" c="dimmed" truncate="end" title={row.reason}>
                {row.reason}
              </Text>
            );
          }
          const expected = applyHashCase(row.expected, uppercaseHashes);
          const actual = row.actual === undefined ? '' : applyHashCase(row.actual, uppercaseHashes);
          const title =
            row.status === 'mismatch'
              ? `${t.verifyExpected}: ${expected}\n${t.verifyActual}: ${actual}`
              : expected;
          return (
            <Text
              size="xs"
              ff="monospace"
              truncate="end"
              title={title}
              c={row.status === 'mismatch' ? 'red' : undefined}
              data-testid="verify-row-digest"
            >
              {expected}
            </Text>
          );
        },
      },
    ],
    [t, rows, uppercaseHashes],
  );

  const counts = table.counts;
  const hasRows = table.rows.length > 0;
  const summary = verify.summary;
  const problems =
    counts.mismatch +
    counts.missing +
    counts.unreadable +
    counts.notRegular +
    counts.unsupported +
    counts.notChecked;
  const refusal = summary?.refusal ?? null;
  const unreadableLines = table.unreadableLines;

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
      <Container size="lg" py="md">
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
          {(hasRows || unreadableLines.length > 0) && (
            <Stack gap={10} data-testid="verify-results">
              <Group gap={8} data-testid="verify-counts">
                {COUNT_BADGES.filter(({ status }) => status === 'ok' || counts[status] > 0).map(
                  ({ status, key }) => (
                    <Badge
                      key={status}
                      variant="light"
                      color={STATUS_LOOK[status].color}
                      tt="none"
                      data-testid={`verify-count-${status}`}
                    >
                      {formatMessage(t[key], { x: counts[status] })}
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
              {summary && !summary.partial && problems === 0 && hasRows && (
                <Alert variant="light" color="green" data-testid="verify-all-good">
                  {t.verifyAllGood}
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
              {hasRows && (
                <SegmentedControl
                  value={view}
                  onChange={(value) => setView(value as VerifyView)}
                  data={[
                    { value: 'all', label: t.filesViewAll },
                    { value: 'problems', label: t.verifyViewProblems },
                  ]}
                  style={{ alignSelf: 'flex-start' }}
                  data-testid="verify-view"
                />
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
                    height="max(280px, calc(100vh - 480px))"
                    rowProps={(position) => ({ 'data-status': rowAt(position)?.status })}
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
