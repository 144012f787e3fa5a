import { Button, Menu } from '@mantine/core';
import { IconCheck, IconChevronDown, IconDeviceFloppy } from '@tabler/icons-react';
import {
  type ChecksumEntry,
  type ChecksumFormat,
  type SavedChecksumList,
  saveChecksumFile,
} from '../../bridge/filesCommands';
import type { AlgorithmKey } from '../../lib/algorithms';
import { checksumFormatsFor, proposedChecksumName } from '../../lib/checksumFiles';
import { formatMessage } from '../../lib/formatMessage';
import { displayPath } from '../../lib/pagePath';
import { useLocale } from '../../state/settings';
import { useBriefSuccess } from '../useBriefSuccess';

export interface SaveChecksumMenuProps {
  algorithm: AlgorithmKey;
  /** The folder the entries' paths start from, in page form. */
  root: string | null;
  /** Built when the user saves, not on every render. */
  entries: () => ChecksumEntry[];
  /** Changes when the rows do, which ends the success look. */
  subject: unknown;
  /** A list was written: where, and the entries the format cannot hold (page form). */
  onSaved: (saved: SavedChecksumList) => void;
  onError: (message: string) => void;
}

const FORMAT_LABEL_KEYS = {
  gnu: 'checksumFormatGnu',
  bsd: 'checksumFormatBsd',
  sfv: 'checksumFormatSfv',
  cksum: 'checksumFormatCksum',
} as const;

/** A menu of the checksum-list formats the chosen algorithm can be saved in. */
export function SaveChecksumMenu({
  algorithm,
  root,
  entries,
  subject,
  onSaved,
  onError,
}: SaveChecksumMenuProps) {
  const { t } = useLocale();
  const feedback = useBriefSuccess(onError);

  const shownRoot = root === null ? '' : displayPath(root);
  const save = (format: ChecksumFormat) =>
    feedback.runAlone(() => {
      const list = entries();
      if (list.length === 0) return null;
      const name = proposedChecksumName(format, algorithm, shownRoot);
      return saveChecksumFile(format, algorithm, name, root, list).then((saved) => {
        if (saved !== false) onSaved(saved);
        return saved;
      });
    }, subject);

  const saved = feedback.isShown(subject);
  return (
    <Menu position="bottom-start" shadow="md">
      <Menu.Target>
        <Button
          variant="default"
          color={saved ? 'green' : undefined}
          loading={feedback.busy}
          leftSection={saved ? <IconCheck size={16} /> : <IconDeviceFloppy size={16} />}
          rightSection={<IconChevronDown size={16} />}
          data-testid="save-checksum-button"
          data-saved={saved || undefined}
        >
          {t.saveChecksumFile}
        </Button>
      </Menu.Target>
      <Menu.Dropdown>
        {checksumFormatsFor(algorithm).map((format) => (
          <Menu.Item
            key={format}
            onClick={() => save(format)}
            data-testid={`save-checksum-${format}`}
          >
            {formatMessage(t[FORMAT_LABEL_KEYS[format]], {
              x: proposedChecksumName(format, algorithm, shownRoot),
            })}
          </Menu.Item>
        ))}
      </Menu.Dropdown>
    </Menu>
  );
}
