import { Stack, Text, TextInput } from '@mantine/core';
import { useMemo, useRef } from 'react';
import { errorText } from '../bridge/commands';
import {
  copyInputSelection,
  cutInputSelection,
  insertAtSelection,
  readClipboardText,
} from '../lib/clipboard';
import { formatMessage } from '../lib/formatMessage';
import { analyzeHashInput } from '../lib/hashDetection';
import { useHashAlgorithms } from '../state/hash';
import { useLocale } from '../state/settings';
import { ContextMenuArea } from './ContextMenuArea';
import { useMountedRef } from './useMountedRef';

export interface CompareHashInputProps {
  value: string;
  onChange: (value: string) => void;
  onError: (message: string) => void;
}

/**
 * The expected-hash field with live hints on its format and the algorithms of its length. A
 * tagged digest or a checksum-file line is compared by its digest part (normalizeHashInput).
 */
export function CompareHashInput({ value, onChange, onError }: CompareHashInputProps) {
  const { t } = useLocale();
  const { algorithms } = useHashAlgorithms();
  const inputRef = useRef<HTMLInputElement>(null);
  const mounted = useMountedRef();

  const analysis = useMemo(() => analyzeHashInput(value, algorithms), [value, algorithms]);
  const candidateNames = analysis?.candidates.map((entry) => entry.label).join(', ') ?? '';

  const report = (reason: unknown) => {
    if (mounted.current) onError(errorText(reason));
  };

  const copy = () => {
    const field = inputRef.current;
    copyInputSelection(field, field?.value ?? value).catch(report);
  };

  const cut = () => {
    const field = inputRef.current;
    cutInputSelection(field, field?.value ?? value)
      .then((rest) => {
        if (mounted.current) onChange(rest);
      })
      .catch(report);
  };

  const selectAll = () => {
    inputRef.current?.focus();
    inputRef.current?.select();
  };

  const paste = () => {
    readClipboardText()
      .then((text) => {
        if (!mounted.current) return;
        const field = inputRef.current;
        onChange(insertAtSelection(field, field?.value ?? value, text));
      })
      .catch(report);
  };

  return (
    <Stack gap={4}>
      <ContextMenuArea
        onCut={value !== '' ? cut : undefined}
        onCopy={value !== '' ? copy : undefined}
        onPaste={paste}
        onSelectAll={value !== '' ? selectAll : undefined}
      >
        <TextInput
          ref={inputRef}
          value={value}
          onChange={(event) => onChange(event.currentTarget.value)}
          placeholder={t.compareHash}
          aria-label={t.compareHash}
          spellCheck={false}
          autoComplete="off"
          w="100%"
          data-testid="compare-input"
        />
      </ContextMenuArea>
      {analysis !== null && !analysis.isValidHex && (
        <Text size="xs" c="orange" data-testid="compare-hint-invalid">
          {t.compareInvalidHex}
        </Text>
      )}
      {analysis?.isValidHex && analysis.candidates.length === 0 && (
        <Text size="xs" c="orange" data-testid="compare-hint-unknown-length">
          {formatMessage(t.compareUnknownLength, { len: analysis.length })}
        </Text>
      )}
      {analysis?.isValidHex && analysis.candidates.length > 0 && (
        <>
          <Text size="xs" c="dimmed" data-testid="compare-hint-length">
            {formatMessage(t.compareLengthHint, { len: analysis.length, algos: candidateNames })}
          </Text>
          {analysis.allCandidatesDisabled && (
            <Text size="xs" c="orange" data-testid="compare-hint-disabled">
              {formatMessage(t.compareDisabledHint, { x: candidateNames })}
            </Text>
          )}
        </>
      )}
    </Stack>
  );
}
