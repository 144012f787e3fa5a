import { Text, type TextProps } from '@mantine/core';

/** Digits always shown at the end of a digest cut short, as people compare digests by eye. */
const TAIL_DIGITS = 8;

export interface DigestTextProps extends Omit<TextProps, 'children'> {
  digest: string;
  testId?: string;
}

/**
 * A digest in a table cell: whole when the cell has room for it, otherwise its start and its last
 * digits with an ellipsis between (the cut is made by the layout, so a wider window shows more).
 * The whole digest stays in the tooltip and in the document's text.
 */
export function DigestText({ digest, testId, ...props }: DigestTextProps) {
  const split = digest.length > 2 * TAIL_DIGITS;
  const head = split ? digest.slice(0, -TAIL_DIGITS) : digest;
  const tail = split ? digest.slice(-TAIL_DIGITS) : '';
  return (
    <Text
      component="div"
      size="xs"
      ff="monospace"
      title={digest}
      style={{ display: 'flex', whiteSpace: 'nowrap', minWidth: 0 }}
      data-testid={testId}
      {...props}
    >
      <span style={{ overflow: 'hidden', textOverflow: 'ellipsis', minWidth: 0 }}>{head}</span>
      {split && <span style={{ flexShrink: 0 }}>{tail}</span>}
    </Text>
  );
}
