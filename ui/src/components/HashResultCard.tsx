import { ActionIcon, Badge, Card, Group, Text, Tooltip } from '@mantine/core';
import { IconCheck, IconCopy } from '@tabler/icons-react';
import { memo, useRef } from 'react';
import { MATCH_COLOUR } from '../app/theme';
import { copySelectionWithin, writeClipboardText } from '../lib/clipboard';
import { applyHashCase } from '../lib/formatHash';
import { useHashDisplay, useLocale } from '../state/settings';
import { ContextMenuArea } from './ContextMenuArea';
import { useCopyFeedback } from './useCopyFeedback';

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
  const { copied, track } = useCopyFeedback(onError);
  const digestRef = useRef<HTMLParagraphElement>(null);

  const displayed = applyHashCase(hash, uppercaseHashes);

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
          c={isMatch ? MATCH_COLOUR : undefined}
          style={{ wordBreak: 'break-all' }}
          data-testid="digest"
        >
          {displayed}
        </Text>
      </ContextMenuArea>
    </Card>
  );
});
