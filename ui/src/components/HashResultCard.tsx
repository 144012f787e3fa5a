import { ActionIcon, Badge, Card, Group, Text, Tooltip } from '@mantine/core';
import { IconCheck, IconCopy } from '@tabler/icons-react';
import { memo, useEffect, useRef, useState } from 'react';
import { errorText } from '../bridge/commands';
import { copySelectionWithin, writeClipboardText } from '../lib/clipboard';
import { applyHashCase } from '../lib/formatHash';
import { useHashDisplay, useLocale } from '../state/settings';
import { ContextMenuArea } from './ContextMenuArea';
import { COPY_FEEDBACK_MS } from './feedback';
import { useMountedRef } from './useMountedRef';

export interface HashResultCardProps {
  hashType: string;
  hash: string;
  isMatch: boolean;
  onError: (message: string) => void;
}

// Memoised: typing an expected hash re-renders the verdict and the match marks, not the digest
// rows whose inputs stayed the same.
export const HashResultCard = memo(function HashResultCard({
  hashType,
  hash,
  isMatch,
  onError,
}: HashResultCardProps) {
  const { t } = useLocale();
  const { uppercaseHashes } = useHashDisplay();
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const digestRef = useRef<HTMLParagraphElement>(null);
  const mounted = useMountedRef();

  const displayed = applyHashCase(hash, uppercaseHashes);

  useEffect(() => () => clearTimeout(timer.current), []);

  const track = (copy: Promise<string>) => {
    copy.then(
      () => {
        if (!mounted.current) return;
        setCopied(true);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(false), COPY_FEEDBACK_MS);
      },
      (reason: unknown) => {
        if (mounted.current) onError(errorText(reason));
      },
    );
  };

  return (
    <Card withBorder data-testid="result-card" data-algorithm={hashType}>
      <Group justify="space-between" align="center" mb={10} wrap="nowrap">
        <Badge variant="light">{hashType}</Badge>
        <Group gap={10} wrap="nowrap">
          {isMatch && (
            <Badge variant="light" color="green" circle data-testid="match-badge">
              <IconCheck size={14} style={{ display: 'block' }} />
            </Badge>
          )}
          <Tooltip label={copied ? t.copied : t.copy} withArrow>
            <ActionIcon
              size="sm"
              variant="subtle"
              color={copied ? 'green' : 'gray'}
              aria-label={t.copy}
              onClick={() => track(writeClipboardText(displayed))}
              data-testid="copy-hash"
              data-copied={copied || undefined}
            >
              {copied ? <IconCheck size={16} /> : <IconCopy size={16} />}
            </ActionIcon>
          </Tooltip>
        </Group>
      </Group>
      <ContextMenuArea onCopy={() => track(copySelectionWithin(digestRef.current, displayed))}>
        <Text
          ref={digestRef}
          size="sm"
          ff="monospace"
          c={isMatch ? 'green' : undefined}
          style={{ wordBreak: 'break-all' }}
          data-testid="digest"
        >
          {displayed}
        </Text>
      </ContextMenuArea>
    </Card>
  );
});
