import { Box, Group, Text } from '@mantine/core';
import { memo, useRef } from 'react';
import { MATCH_COLOUR } from '../app/theme';
import { copySelectionWithin, writeClipboardText } from '../lib/clipboard';
import { applyHashCase } from '../lib/formatHash';
import { useHashDisplay } from '../state/settings';
import { ContextMenuArea } from './ContextMenuArea';
import { CopyDigestButton, MatchBadge } from './DigestMarks';
import { useBriefSuccess } from './useBriefSuccess';

export interface HashResultRowProps {
  hashType: string;
  hash: string;
  isMatch: boolean;
  /** A line above the row, between it and the one before. */
  divided: boolean;
  onError: (message: string) => void;
}

/** Digits always shown at the end of a digest that is too long for its line. */
export const DIGEST_TAIL_DIGITS = 12;

const LABEL_WIDTH = 96;

/**
 * One result on one line: label, digest and copy button. A digest longer than the line keeps its
 * start and its last DIGEST_TAIL_DIGITS digits with an ellipsis between, the way people compare
 * digests by eye; the whole digest is in the tooltip, the copy and the document's text.
 */
export const HashResultRow = memo(function HashResultRow({
  hashType,
  hash,
  isMatch,
  divided,
  onError,
}: HashResultRowProps) {
  const { uppercaseHashes } = useHashDisplay();
  const { isShown, track } = useBriefSuccess(onError);
  const copied = isShown();
  const digestRef = useRef<HTMLDivElement>(null);

  const displayed = applyHashCase(hash, uppercaseHashes);
  const split = displayed.length > 2 * DIGEST_TAIL_DIGITS;
  const head = split ? displayed.slice(0, -DIGEST_TAIL_DIGITS) : displayed;
  const tail = split ? displayed.slice(-DIGEST_TAIL_DIGITS) : '';

  return (
    <Group
      wrap="nowrap"
      gap={10}
      px={12}
      py={4}
      style={divided ? { borderTop: '1px solid var(--mantine-color-default-border)' } : undefined}
      data-testid="result-row"
      data-algorithm={hashType}
    >
      <Text size="xs" fw={600} w={LABEL_WIDTH} style={{ flexShrink: 0 }} truncate>
        {hashType}
      </Text>
      <Box style={{ flex: 1, minWidth: 0 }}>
        <ContextMenuArea onCopy={() => track(copySelectionWithin(digestRef.current, displayed))}>
          <Text
            component="div"
            ref={digestRef}
            fz={13}
            ff="monospace"
            c={isMatch ? MATCH_COLOUR : undefined}
            title={displayed}
            style={{ display: 'flex', whiteSpace: 'nowrap', minWidth: 0 }}
            data-testid="digest"
          >
            <span style={{ overflow: 'hidden', textOverflow: 'ellipsis', minWidth: 0 }}>
              {head}
            </span>
            {split && <span style={{ flexShrink: 0 }}>{tail}</span>}
          </Text>
        </ContextMenuArea>
      </Box>
      {isMatch && <MatchBadge />}
      <CopyDigestButton copied={copied} onCopy={() => track(writeClipboardText(displayed))} />
    </Group>
  );
});
