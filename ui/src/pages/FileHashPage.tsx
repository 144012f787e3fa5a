import { Button, Card, Checkbox, Container, Group, Stack, Text } from '@mantine/core';
import { useEffect, useRef, useState } from 'react';
import { errorText, exportHashes, selectFile } from '../bridge/commands';
import { findPublishedDigest, type PublishedDigest } from '../bridge/verifyCommands';
import { ClipboardOffer } from '../components/ClipboardOffer';
import { CompareHashInput } from '../components/CompareHashInput';
import { ErrorDialog } from '../components/ErrorDialog';
import { ExportMenu } from '../components/ExportMenu';
import { PageHeader } from '../components/PageHeader';
import { PathField } from '../components/PathField';
import { ProgressRow } from '../components/ProgressRow';
import { ResultList } from '../components/ResultList';
import { ResultsRegion } from '../components/ResultsRegion';
import { FileSignatures } from '../components/signatures/FileSignatures';
import { useMountedRef } from '../components/useMountedRef';
import { useResultsFocus } from '../components/useResultsFocus';
import { VirusTotalButton } from '../components/VirusTotalButton';
import { applyHashCaseToList } from '../lib/formatHash';
import { formatMessage } from '../lib/formatMessage';
import { displayPath } from '../lib/pagePath';
import { useHashActions, useHashAlgorithms, useHashFile } from '../state/hash';
import { usePageShortcuts } from '../state/pageShortcuts';
import { useLocale, useSettings } from '../state/settings';
import { useTakeFile } from '../state/useTakeFile';

// Shows the file state held above the router, so leaving the page and coming back finds
// everything as it was, a running calculation included.
export function FileHashPage() {
  const { t } = useLocale();
  const { hasEnabledAlgorithms } = useHashAlgorithms();
  const { file, runFileCalculation } = useHashFile();
  const takeFile = useTakeFile();
  const { setFileComparing, setFileCompareHash, setFileError, clearFile, cancelFileCalculation } =
    useHashActions();

  const { findPublishedDigest: lookForPublished } = useSettings();
  const mounted = useMountedRef();
  const dialogBusy = useRef(false);
  const [published, setPublished] = useState<{ path: string; found: PublishedDigest } | null>(null);
  // The compare field as the lookup's answer finds it: only an empty field, or one this page
  // filled for an earlier file, is filled; a value the user typed stays theirs.
  const compareMirror = useRef({ compareHash: file.compareHash, filled: '' });
  compareMirror.current.compareHash = file.compareHash;

  useEffect(() => {
    const path = file.path;
    if (!lookForPublished || path === null) return;
    let wanted = true;
    findPublishedDigest(path).then(
      (found) => {
        if (!wanted || found === null) return;
        setPublished({ path, found });
        const { compareHash, filled } = compareMirror.current;
        if (compareHash.trim() === '' || compareHash === filled) {
          compareMirror.current.filled = found.hash;
          setFileComparing(true);
          setFileCompareHash(found.hash);
        }
      },
      () => {
        // Without an answer the compare field simply stays as it is.
      },
    );
    return () => {
      wanted = false;
    };
  }, [file.path, lookForPublished, setFileComparing, setFileCompareHash]);
  const publishedSource =
    published !== null &&
    published.path === file.path &&
    file.comparing &&
    file.compareHash === published.found.hash
      ? published.found.source
      : null;
  // The dialog may answer long after the click; its answer is checked against the present.
  const loadingMirror = useRef(file.loading);
  useEffect(() => {
    loadingMirror.current = file.loading;
  });

  const openFileDialog = () => {
    if (file.loading || dialogBusy.current) return;
    dialogBusy.current = true;
    selectFile()
      .then((path) => {
        if (path !== null && mounted.current && !loadingMirror.current) takeFile(path);
      })
      .catch((reason: unknown) => {
        if (mounted.current) setFileError(errorText(reason));
      })
      .finally(() => {
        dialogBusy.current = false;
      });
  };

  const hasResults = file.hashes !== null && file.hashes.length > 0;
  const canClear = file.path !== null || hasResults || (file.comparing && file.compareHash !== '');
  const canCalculate = file.path !== null && hasEnabledAlgorithms;
  const focus = useResultsFocus(file.loading, hasResults);

  usePageShortcuts({
    chooseFile: openFileDialog,
    calculate: canCalculate && !file.loading ? () => void runFileCalculation() : undefined,
    cancel: file.loading && !file.cancelling ? cancelFileCalculation : undefined,
  });

  return (
    <>
      <PageHeader title={t.file} subtitle={t.fileSubtitle} />
      <Container size="lg" py="md">
        <ErrorDialog
          opened={file.error !== null}
          title={t.errorTitle}
          message={file.error ?? ''}
          onClose={() => setFileError(null)}
        />
        <Stack gap={16}>
          <Card withBorder>
            <Stack gap={16}>
              <Group align="flex-end" gap={12} wrap="nowrap">
                <PathField
                  path={file.path}
                  label={t.filePath}
                  disabled={file.loading}
                  onOpen={openFileDialog}
                />
                <Button onClick={openFileDialog} disabled={file.loading} data-testid="select-file">
                  {t.select}
                </Button>
              </Group>
              <Checkbox
                label={t.compare}
                checked={file.comparing}
                onChange={(event) => setFileComparing(event.currentTarget.checked)}
                data-testid="compare-checkbox"
              />
              {file.comparing && (
                <CompareHashInput
                  value={file.compareHash}
                  onChange={setFileCompareHash}
                  onError={setFileError}
                />
              )}
              <ClipboardOffer
                current={file.comparing ? file.compareHash : ''}
                onUse={(digest) => {
                  setFileComparing(true);
                  setFileCompareHash(digest);
                }}
              />
              {publishedSource !== null && (
                <Text size="xs" c="dimmed" mt={-8} data-testid="published-digest-source">
                  {formatMessage(t.publishedDigestFrom, { x: displayPath(publishedSource) })}
                </Text>
              )}
            </Stack>
          </Card>
          <FileSignatures path={file.path} />
          {!hasEnabledAlgorithms && (
            <Text size="sm" c="orange" data-testid="no-algorithms">
              {t.noAlgorithmsEnabled}
            </Text>
          )}
          {file.loading ? (
            <ProgressRow run="file" cancelling={file.cancelling} onCancel={cancelFileCalculation} />
          ) : (
            <Group justify="space-between" align="center">
              <Group gap={10}>
                {canClear && (
                  <Button variant="default" onClick={clearFile} data-testid="clear-button">
                    {t.clear}
                  </Button>
                )}
                {hasResults && (
                  <>
                    <VirusTotalButton hashes={file.hashes} onError={setFileError} />
                    <ExportMenu
                      rows={(uppercase) => applyHashCaseToList(file.hashes, uppercase)}
                      write={exportHashes}
                      subject={file.hashes}
                      onError={setFileError}
                    />
                  </>
                )}
              </Group>
              <Button
                ref={focus.idle}
                onClick={() => void runFileCalculation()}
                disabled={!canCalculate}
                data-testid="calculate-button"
              >
                {t.calculate}
              </Button>
            </Group>
          )}
          <ResultsRegion ref={focus.results} label={t.output} hasResults={hasResults}>
            <ResultList
              hashes={file.hashes}
              compareHash={file.comparing ? file.compareHash : null}
              stats={file.stats}
              expectedFrom={
                publishedSource !== null && published !== null
                  ? { source: publishedSource, candidates: published.found.candidates }
                  : null
              }
              onError={setFileError}
            />
          </ResultsRegion>
          {file.cancelled && (
            <Text size="sm" c="dimmed" data-testid="cancelled-note">
              {t.calculationCancelled}
            </Text>
          )}
        </Stack>
      </Container>
    </>
  );
}

export default FileHashPage;
