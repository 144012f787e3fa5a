import { ActionIcon, Badge, Tooltip } from '@mantine/core';
import { IconCheck, IconCopy } from '@tabler/icons-react';
import { useLocale } from '../state/settings';

/** The mark beside a digest that equals the expected one, in the list and on cards alike. */
export function MatchBadge() {
  return (
    <Badge variant="light" color="green" circle data-testid="match-badge">
      <IconCheck size={14} style={{ display: 'block' }} />
    </Badge>
  );
}

export interface CopyDigestButtonProps {
  /** The copy just succeeded: the button shows a check for a moment. */
  copied: boolean;
  onCopy: () => void;
}

/** The copy button every shown digest carries. */
export function CopyDigestButton({ copied, onCopy }: CopyDigestButtonProps) {
  const { t } = useLocale();
  return (
    <Tooltip label={copied ? t.copied : t.copy} withArrow>
      <ActionIcon
        size="sm"
        variant="subtle"
        color={copied ? 'green' : 'gray'}
        aria-label={t.copy}
        onClick={onCopy}
        data-testid="copy-hash"
        data-copied={copied || undefined}
      >
        {copied ? <IconCheck size={16} /> : <IconCopy size={16} />}
      </ActionIcon>
    </Tooltip>
  );
}
