import {
  Button,
  Card,
  Checkbox,
  Container,
  Group,
  Loader,
  Stack,
  Text,
  Textarea,
} from '@mantine/core';
import { useEffect, useRef } from 'react';
import { errorText, exportHashes } from '../bridge/commands';
import { CompareHashInput } from '../components/CompareHashInput';
import { ContextMenuArea } from '../components/ContextMenuArea';
import { ErrorDialog } from '../components/ErrorDialog';
import { ExportMenu } from '../components/ExportMenu';
import { PageHeader } from '../components/PageHeader';
import { ResultList } from '../components/ResultList';
import { ResultsRegion } from '../components/ResultsRegion';
import { useMountedRef } from '../components/useMountedRef';
import { useResultsFocus } from '../components/useResultsFocus';
import {
  copyInputSelection,
  cutInputSelection,
  insertAtSelection,
  readClipboardText,
} from '../lib/clipboard';
import { applyHashCaseToList } from '../lib/formatHash';
import { useHashActions, useHashAlgorithms, useHashText } from '../state/hash';
import { usePageShortcuts } from '../state/pageShortcuts';
import { useLocale } from '../state/settings';

// Every change of the text goes through setTextInput, which clears results: results on screen
// always belong to the text on screen.
export function TextHashPage() {
  const { t } = useLocale();
  const { hasEnabledAlgorithms } = useHashAlgorithms();
  const { text, runTextCalculation } = useHashText();
  const { setTextInput, setTextComparing, setTextCompareHash, setTextError, clearText } =
    useHashActions();

  const textareaRef = useRef<HTMLTextAreaElement>(null);
  const mounted = useMountedRef();
  const loadingMirror = useRef(text.loading);
  useEffect(() => {
    loadingMirror.current = text.loading;
  });

  const report = (reason: unknown) => {
    if (mounted.current) setTextError(errorText(reason));
  };

  const copy = () => {
    const area = textareaRef.current;
    copyInputSelection(area, area?.value ?? text.input).catch(report);
  };

  const cut = () => {
    if (loadingMirror.current) return;
    const area = textareaRef.current;
    cutInputSelection(area, area?.value ?? text.input)
      .then((rest) => {
        if (mounted.current && !loadingMirror.current) setTextInput(rest);
      })
      .catch(report);
  };

  const selectAll = () => {
    const area = textareaRef.current;
    area?.focus();
    area?.select();
  };

  const paste = () => {
    if (loadingMirror.current) return;
    readClipboardText()
      .then((clip) => {
        // A calculation started while the clipboard answered owns the text now.
        if (!mounted.current || loadingMirror.current) return;
        const area = textareaRef.current;
        setTextInput(insertAtSelection(area, area?.value ?? text.input, clip));
      })
      .catch(report);
  };

  const hasResults = text.hashes !== null && text.hashes.length > 0;
  const canClear = text.input !== '' || hasResults || (text.comparing && text.compareHash !== '');
  const focus = useResultsFocus(text.loading, hasResults);

  usePageShortcuts({
    calculate: hasEnabledAlgorithms && !text.loading ? () => void runTextCalculation() : undefined,
  });

  return (
    <>
      <PageHeader title={t.text} subtitle={t.textSubtitle} />
      <Container size="lg" py="md">
        <ErrorDialog
          opened={text.error !== null}
          title={t.errorTitle}
          message={text.error ?? ''}
          onClose={() => setTextError(null)}
        />
        <Stack gap={16}>
          <Card withBorder>
            <Stack gap={16}>
              <ContextMenuArea
                onCut={text.input !== '' && !text.loading ? cut : undefined}
                onCopy={text.input !== '' ? copy : undefined}
                onPaste={text.loading ? undefined : paste}
                onSelectAll={text.input !== '' && !text.loading ? selectAll : undefined}
              >
                <Textarea
                  ref={textareaRef}
                  aria-label={t.yourTextHere}
                  placeholder={t.yourTextHere}
                  value={text.input}
                  disabled={text.loading}
                  onChange={(event) => setTextInput(event.currentTarget.value)}
                  autosize
                  minRows={3}
                  maxRows={6}
                  spellCheck={false}
                  data-testid="text-input"
                />
              </ContextMenuArea>
              <Checkbox
                label={t.compare}
                checked={text.comparing}
                onChange={(event) => setTextComparing(event.currentTarget.checked)}
                data-testid="compare-checkbox"
              />
              {text.comparing && (
                <CompareHashInput
                  value={text.compareHash}
                  onChange={setTextCompareHash}
                  onError={setTextError}
                />
              )}
            </Stack>
          </Card>
          {!hasEnabledAlgorithms && (
            <Text size="sm" c="orange" data-testid="no-algorithms">
              {t.noAlgorithmsEnabled}
            </Text>
          )}
          <Group justify="space-between" align="center">
            <Group gap={10}>
              {canClear && !text.loading && (
                <Button variant="default" onClick={clearText} data-testid="clear-button">
                  {t.clear}
                </Button>
              )}
              {hasResults && (
                <ExportMenu
                  rows={(uppercase) => applyHashCaseToList(text.hashes, uppercase)}
                  write={exportHashes}
                  subject={text.hashes}
                  onError={setTextError}
                />
              )}
            </Group>
            {text.loading ? (
              <Loader size="sm" data-testid="text-loader" />
            ) : (
              <Button
                ref={focus.idle}
                onClick={() => void runTextCalculation()}
                disabled={!hasEnabledAlgorithms}
                data-testid="calculate-button"
              >
                {t.calculate}
              </Button>
            )}
          </Group>
          <ResultsRegion ref={focus.results} label={t.output} hasResults={hasResults}>
            <ResultList
              hashes={text.hashes}
              compareHash={text.comparing ? text.compareHash : null}
              onError={setTextError}
            />
          </ResultsRegion>
        </Stack>
      </Container>
    </>
  );
}

export default TextHashPage;
