import { Badge, Card, Group, Text } from '@mantine/core';
import { memo, useRef } from 'react';
import { MATCH_COLOUR } from '../app/theme';
import { copySelectionWithin, writeClipboardText } from '../lib/clipboard';
import { applyHashCase } from '../lib/formatHash';
import { useHashDisplay } from '../state/settings';
import { ContextMenuArea } from './ContextMenuArea';
import { CopyDigestButton, MatchBadge } from './DigestMarks';
import { useBriefSuccess } from './useBriefSuccess';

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
  const { uppercaseHashes } = useHashDisplay();
  const { isShown, track } = useBriefSuccess(onError);
  const copied = isShown();
  const digestRef = useRef<HTMLParagraphElement>(null);

  const displayed = applyHashCase(hash, uppercaseHashes);

  return (
    <Card withBorder data-testid="result-card" data-algorithm={hashType}>
      <Group justify="space-between" align="center" mb={10} wrap="nowrap">
        <Badge variant="light">{hashType}</Badge>
        <Group gap={10} wrap="nowrap">
          {isMatch && <MatchBadge />}
          <CopyDigestButton copied={copied} onCopy={() => track(writeClipboardText(displayed))} />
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
